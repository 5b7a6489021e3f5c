#pragma once

// Accessor pairs of the node classes: a getter named as the element and a
// setter "set" + the element's name with a capital letter. The element name
// is the getter's name, so the two can never drift apart.

#include "mydata/XmlNode.h"

#define QV_XML_TEXT(name, Name)                                                                        \
    QString name() const { return readText(#name); }                                                    \
    void set##Name(const QString& value) { writeText(#name, value); }

#define QV_XML_INT(name, Name)                                                                         \
    int name() const { return int(readInteger(#name)); }                                                \
    void set##Name(int value) { writeInteger(#name, value); }

// xs:byte elements take an int, so a value outside -128..127 reaches the
// pre-send check instead of wrapping round silently.
#define QV_XML_BYTE(name, Name) QV_XML_INT(name, Name)

#define QV_XML_LONG(name, Name)                                                                        \
    qint64 name() const { return readInteger(#name); }                                                  \
    void set##Name(qint64 value) { writeInteger(#name, value); }

#define QV_XML_AMOUNT(name, Name)                                                                      \
    double name() const { return readDecimal(#name); }                                                  \
    void set##Name(double value) { writeAmount(#name, value); }

#define QV_XML_DECIMAL(name, Name)                                                                     \
    double name() const { return readDecimal(#name); }                                                  \
    void set##Name(double value) { writeDecimal(#name, value); }

#define QV_XML_BOOL(name, Name)                                                                        \
    bool name() const { return readBoolean(#name); }                                                    \
    void set##Name(bool value) { writeBoolean(#name, value); }

#define QV_XML_CHILD(Type, name)                                                                       \
    Type name() const { return Type(*this, #name); }

#define QV_XML_LIST(Type, name)                                                                        \
    Type name() const { return Type(*this, #name); }
