/*
 * Turns a note or a preset into form fields, posts them through one KHTTPStream and reads what the
 * server says. KSubmitNote and KSubmitPreset prepare their texts and both end in KSubmitForm,
 * which builds the fields, connects, sends and collects the answer. Failure travels as an
 * exception, so a normal return is the sign that the submission was taken. Nothing is kept between
 * calls: the stream, fields and buffers are locals.
 */
#include "io/KFormSubmission.h"

#include <string>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "io/KHashStream.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"

namespace
{

void AddField(KHTTPFieldList& fields, const char* name, const KString& value)
{
    KHTTPField field;
    field.name = KString(name);
    field.value = value;
    fields.Add(field);
}

}  // namespace

// The three texts are joined with nothing between them, so their order is part of the result: "T",
// "S" and "e" give the digest of "TSe".
KString KSubmissionHash(const KString& token, const KString& subject, const KString& email)
{
    KString joined(token);
    joined.Append(subject);
    joined.Append(email);
    // The 8-bit form, as the server recomputes it.
    const KByteBufferRef bytes = joined.ToBytes(false);
    KMD5Stream md5;
    md5.Write(bytes.Data(), bytes.Size());
    md5.Finalize();
    return md5.GetDigestHex();
}

KHTTPFieldList KSubmissionFields(const KString& subject, const KString& token, const KString& text,
                                 const KString& email, const KString& attachmentName, const KString& attachmentData,
                                 bool dataAreHex)
{
    KHTTPFieldList fields;
    AddField(fields, "email", email);
    AddField(fields, "text", text);
    AddField(fields, "subject", subject);
    AddField(fields, "hash", KSubmissionHash(token, subject, email));
    // The name decides whether there is an attachment: data without a name are left out, and four
    // fields are sent instead of six.
    if (!attachmentName.IsEmpty())
    {
        AddField(fields, "attachementname", attachmentName);
        // The flag picks the field name only; the data must already be in the form it states.
        AddField(fields, dataAreHex ? "attachementhex" : "attachement", attachmentData);
    }
    return fields;
}

KString KPlainServerAnswer(const KString& answer)
{
    KString text(answer);
    text.RemoveControlChars();
    text.Trim();
    KString plain;
    // The limit counts characters before escaping, so the result can be longer: 500 times "<"
    // becomes 2000 characters.
    const int32_t shown = text.Length() < KMaxServerAnswerLength ? text.Length() : KMaxServerAnswerLength;
    for (int32_t i = 0; i < shown; ++i)
    {
        const char16_t c = text[i];
        if (c == '<')
            plain.Append("&lt;");
        else if (c == '&')
            plain.Append("&amp;");
        else
            plain.AppendChar(c);
    }
    if (text.Length() > shown)
        plain.Append("...");
    return plain;
}

void KSubmitForm(const KString& url, const KString& subject, const KString& token, const KString& text,
                 const KString& email, const KString& attachmentName, const KString& attachmentData, bool dataAreHex,
                 const KSubmissionOptions& options)
{
    const KHTTPFieldList fields =
        KSubmissionFields(subject, token, text, email, attachmentName, attachmentData, dataAreHex);
    KHTTPStream http;
    // These settings come before OpenPost because it connects at once, and for "https" also starts
    // TLS.
    http.SetCancelFlag(options.cancel);
    http.SetTimeouts(options.connectTimeoutMs, options.transferTimeoutMs);
    http.SetTrustedAuthorityFile(options.trustedAuthorityFile);
    http.SetMaxBodySize(KMaxServerAnswerBytes);
    http.OpenPost(KParseURL(url, KString("https")), &fields);
    // A server that failed or refused the page (4xx, 5xx, a redirect elsewhere) did not take the
    // submission, even when it answers nothing.
    if (!http.SendRequest(1))
        KRaiseUntranslated(
            KFormatterRef(KTranslate(KString(KSubmissionRefusedMessage))).ArgInt(http.GetStatusCode()).GetText(),
            KException::HTTP);

    // The bytes are gathered first and decoded as a whole, since a UTF-8 character may straddle
    // two chunks.
    std::string bytes;
    char chunk[4096];
    for (;;)
    {
        const int32_t got = http.Read(chunk, static_cast<int32_t>(sizeof chunk));
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    // Emptiness is judged after the clean-up, so an answer of blanks alone counts as success.
    const KString answer = KPlainServerAnswer(KString::FromUTF8(bytes));
    if (!answer.IsEmpty())
        KRaiseUntranslated(answer, KException::General);
}

void KSubmitNote(const KString& url, const KString& subject, const KString& token, const KString& note,
                 const KString& email, const KSubmissionOptions& options)
{
    if (note.IsEmpty())
        KRaise("You did not specify any note.", KException::General);
    // Without an attachment name the last flag is never looked at.
    KSubmitForm(url, subject, token, note, email, KString(), KString(), false, options);
}

KString KPresetSubmissionText(const KString& name, const KString& email, const KString& www, const KString& notes)
{
    KString text("TESTING PRESET\n");
    const struct
    {
        const char* label;
        const KString& value;
    } lines[] = {{"Name: ", name}, {"E-mail: ", email}, {"WWW: ", www}, {"Notes: ", notes}};
    for (const auto& line : lines)
    {
        // An empty value drops its label too: name "A" alone gives the heading line and "Name: A".
        if (line.value.IsEmpty())
            continue;
        text.Append(line.label);
        text.Append(line.value);
        text.Append("\n");
    }
    return text;
}

void KSubmitPreset(const KXMLItem& preset, const KString& url, const KString& subject, const KString& token,
                   const KString& attachmentName, const KString& name, const KString& email, const KString& www,
                   const KString& notes, const KSubmissionOptions& options)
{
    KMemoryStream stream;
    preset.Write(stream, false, KString("utf-8"));
    const KString data = stream.ReadHex(true);
    // The flag must be true to match ReadHex above. An empty attachmentName would send the text
    // without the preset.
    KSubmitForm(url, subject, token, KPresetSubmissionText(name, email, www, notes), email, attachmentName, data, true,
                options);
}
