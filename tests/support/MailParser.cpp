// GMime brings GLib, whose headers must come before Qt's keywords.
#include <gmime/gmime.h>

#include "tests/support/MailParser.h"

#include <mutex>

namespace qv::test {

namespace {

// GMime must be initialised before its first use; call_once keeps that to one time even when
// threads parse together.
void ensureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QString fromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// GMime hands over the string it builds, so it is copied and then freed with g_free.
QString addresses(InternetAddressList* list)
{
    if (!list)
        return {};
    char* text = internet_address_list_to_string(list, nullptr, FALSE);
    const QString out = fromUtf8(text);
    g_free(text);
    return out;
}

// Writing the wrapper to a stream undoes the transfer encoding: a base64 part comes out as its
// original bytes.
QByteArray decodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GMimeStream* mem = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, mem);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    // Copied before the unref below, since the stream owns the byte array.
    const QByteArray out(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    g_object_unref(mem);
    return out;
}

// Called by g_mime_message_foreach for the objects of the message's tree. A multipart container is
// no GMimePart and is passed over; its children arrive in calls of their own.
void collect(GMimeObject*, GMimeObject* object, gpointer user)
{
    auto* mail = static_cast<ParsedMail*>(user);
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const QString mime = QStringLiteral("%1/%2").arg(fromUtf8(g_mime_content_type_get_media_type(type)),
                                                     fromUtf8(g_mime_content_type_get_media_subtype(type)))
                             .toLower();
    // Tested before the text bodies, so an attached .txt or .html file does not replace the mail's
    // own text.
    if (g_mime_part_is_attachment(part)) {
        mail->attachments.append({fromUtf8(g_mime_part_get_filename(part)), mime, decodedContent(part)});
        return;
    }
    // With several parts of one type, the last one visited wins.
    if (GMIME_IS_TEXT_PART(object)) {
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
        if (mime == QLatin1String("text/html"))
            mail->htmlBody = fromUtf8(text);
        else if (mime == QLatin1String("text/plain"))
            mail->textBody = fromUtf8(text);
        g_free(text);
    }
}

// The caller owns the message and must unref it; null means it could not be parsed.
GMimeMessage* parsed(const QByteArray& raw)
{
    ensureGMime();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    return message;
}

} // namespace

// When parsing fails, the result carries only the raw bytes.
ParsedMail ParseMail(const QByteArray& raw)
{
    ParsedMail mail;
    mail.raw = raw;
    GMimeMessage* message = parsed(raw);
    if (!message)
        return mail;
    mail.valid = true;
    mail.subject = fromUtf8(g_mime_message_get_subject(message));
    mail.from = addresses(g_mime_message_get_from(message));
    mail.to = addresses(g_mime_message_get_to(message));
    mail.cc = addresses(g_mime_message_get_cc(message));
    g_mime_message_foreach(message, collect, &mail);
    g_object_unref(message);
    return mail;
}

// Parses raw anew on each call, as ParseMail lets its message go. An absent header and an
// unparsable mail both give an empty string.
QString ParsedMail::header(const char* name) const
{
    GMimeMessage* message = parsed(raw);
    if (!message)
        return {};
    const QString value = fromUtf8(g_mime_object_get_header(GMIME_OBJECT(message), name));
    g_object_unref(message);
    return value.trimmed();
}

} // namespace qv::test
