/*
 * Reads and edits repeated child elements of one tag as an indexed list. TXMLLongList keeps whole
 * numbers under a parent node it refers to, while TXMLTextCollection is itself the node whose
 * children hold the strings. Neither keeps a list of its own here: each call looks the children up
 * again, so an index is good only until the next insertion or removal.
 */
#include "mydata/XmlNode.h"

namespace qv::mydata {

// ---- value lists -----------------------------------------------------------

int TXMLLongList::count() const { return int(m_parent.children(m_tag).size()); }

qint64 TXMLLongList::item(int index) const
{
    const auto items = m_parent.children(m_tag);
    if (index < 0 || index >= int(items.size()))
        RaiseListIndexError(m_tag, index, int(items.size()));
    return ElementToInteger(items[size_t(index)], m_tag);
}

void TXMLLongList::add(qint64 value)
{
    // QByteArray::number writes plain decimal digits whatever the locale, so 1234567 is stored
    // without group separators.
    m_parent.insertChild(m_tag).text().set(QByteArray::number(value).constData());
}

void TXMLLongList::insert(int index, qint64 value)
{
    m_parent.insertChild(m_tag, index).text().set(QByteArray::number(value).constData());
}

void TXMLLongList::deleteItem(int index)
{
    const auto items = m_parent.children(m_tag);
    if (index < 0 || index >= int(items.size()))
        RaiseListIndexError(m_tag, index, int(items.size()));
    // pugixml removes a node only through its direct parent, so the element is asked for its own.
    items[size_t(index)].parent().remove_child(items[size_t(index)]);
}

void TXMLLongList::clear()
{
    // children() is called once, before the first removal, so the loop walks that one result to
    // its end.
    for (auto& e : m_parent.children(m_tag))
        e.parent().remove_child(e);
}

int TXMLTextCollection::count() const { return int(children(itemTag()).size()); }

QString TXMLTextCollection::item(int index) const
{
    const auto items = children(itemTag());
    if (index < 0 || index >= int(items.size()))
        RaiseListIndexError(itemTag(), index, int(items.size()));
    return ElementText(items[size_t(index)]);
}

void TXMLTextCollection::add(const QString& value)
{
    insertChild(itemTag()).text().set(value.toStdString().c_str());
}

void TXMLTextCollection::insert(int index, const QString& value)
{
    insertChild(itemTag(), index).text().set(value.toStdString().c_str());
}

void TXMLTextCollection::deleteItem(int index)
{
    const auto items = children(itemTag());
    if (index < 0 || index >= int(items.size()))
        RaiseListIndexError(itemTag(), index, int(items.size()));
    items[size_t(index)].parent().remove_child(items[size_t(index)]);
}

void TXMLTextCollection::clear()
{
    for (auto& e : children(itemTag()))
        e.parent().remove_child(e);
}

} // namespace qv::mydata
