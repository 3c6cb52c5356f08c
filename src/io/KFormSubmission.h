#pragma once
// Submissions to the maker's server: a note (opinions, ideas, problem reports) or a preset, posted
// as url-encoded fields to one page of the server. A field "hash" lets the server recognise a
// submission of the program: the MD5 digest (upper-case hexadecimal) of check token + subject +
// e-mail. The server answers nothing on success; any text it answers is the reason it refused,
// shown to the user as plain text.
//
// Every submission blocks until the server has answered: run it on the network worker
// (KNetWorker), with the worker's stop flag in the options, never on the audio or the
// user-interface thread.
#include <atomic>
#include <cstdint>

#include "core/KString.h"
#include "io/KHTTPStream.h"

class KXMLItem;

struct KSubmissionOptions
{
    const std::atomic<bool>* cancel = nullptr;  // the worker's stop flag
    KString trustedAuthorityFile;               // extra certificate authorities for "https"
    int32_t connectTimeoutMs = KSocketStream::DefaultConnectTimeoutMs;
    int32_t transferTimeoutMs = KSocketStream::DefaultTransferTimeoutMs;
};

// The most characters of a server's answer that a message shows.
constexpr int32_t KMaxServerAnswerLength = 500;
// The most bytes of a server's answer that are read.
constexpr int64_t KMaxServerAnswerBytes = 65536;

// The fields of a submission, in the order they are sent: "email", "text", "subject", "hash", and
// with an attachment name "attachementname" and "attachementhex" (hexadecimal data) or
// "attachement".
KHTTPFieldList KSubmissionFields(const KString& subject, const KString& token, const KString& text,
                                 const KString& email, const KString& attachmentName, const KString& attachmentData,
                                 bool dataAreHex);

// The "hash" field: MD5 of the 8-bit form of token + subject + e-mail, upper-case hexadecimal.
KString KSubmissionHash(const KString& token, const KString& subject, const KString& email);

// A server's answer as a message may show it: decoded as UTF-8, controls removed, blanks trimmed,
// the mark-up characters "<" and "&" written as "&lt;" and "&amp;", cut to KMaxServerAnswerLength
// characters (with "..." when it was longer).
KString KPlainServerAnswer(const KString& answer);

// The failure of a submission the server answered with a status other than 2xx; "{0}" is the
// status.
inline constexpr const char* KSubmissionRefusedMessage = "The server refused the submission (HTTP status {0}).";

// [worker] Posts a submission to url (with a scheme, else "https"). Returns when the server took
// it (a 2xx status and an empty answer); raises KSubmissionRefusedMessage (code 513) for any other
// status, whatever the answer says, the server's answer (KPlainServerAnswer, code 0) when it is
// not empty, and the connection's and the protocol's failures as they come.
void KSubmitForm(const KString& url, const KString& subject, const KString& token, const KString& text,
                 const KString& email, const KString& attachmentName, const KString& attachmentData, bool dataAreHex,
                 const KSubmissionOptions& options = KSubmissionOptions());

// [worker] The note form's submission: raises "You did not specify any note." (code 0) for an
// empty note, sending nothing.
void KSubmitNote(const KString& url, const KString& subject, const KString& token, const KString& note,
                 const KString& email, const KSubmissionOptions& options = KSubmissionOptions());

// The text of a preset submission: "TESTING PRESET\n", then "Name: ", "E-mail: ", "WWW: " and
// "Notes: " lines for the entries that are not empty, in that order.
KString KPresetSubmissionText(const KString& name, const KString& email, const KString& www, const KString& notes);

// [worker] The preset submission window's send: the preset element written as indented "utf-8"
// XML, sent as upper-case hexadecimal under the attachment name with the text above.
void KSubmitPreset(const KXMLItem& preset, const KString& url, const KString& subject, const KString& token,
                   const KString& attachmentName, const KString& name, const KString& email, const KString& www,
                   const KString& notes, const KSubmissionOptions& options = KSubmissionOptions());
