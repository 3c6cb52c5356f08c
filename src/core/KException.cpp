/*
 * Turns failures into exceptions with translated text, and exceptions caught by a guard into a
 * line of text for a replaceable sink. The raise helpers throw with an empty context, after
 * looking their text up in the installed dictionary unless the untranslated form is used. On the
 * guard path, KReportGuardFailure formats the label's name into a translated template and passes
 * it to KReportSystemException, which calls the sink. Dictionary and sink are process-wide atomic
 * pointers; null means no translation and no report.
 */
#include "core/KException.h"

#include <atomic>
#include <string>
#include <string_view>

#include "core/KFormatter.h"
#include "core/KTranslationDictionary.h"

// ---------------------------------------------------------------- the exception

KException::KException(const KString& context_, const KString& message_, int32_t code_)
    : context(context_), message(message_), code(code_)
{
}

KException::KException(const KString& message_, int32_t code_) : message(message_), code(code_) {}

KException::~KException() = default;

KString KException::CategoryName(int32_t code)
{
    // Matches the whole code, not the family: 259 is in family 1 (259 >> 8) and still reads
    // "unknown".
    switch (code)
    {
    case General: return "general";
    case NotImplemented: return "not implemented";
    case BadArgument: return "bad argument";
    case StreamData: return "stream data";
    case StreamOpen: return "stream open";
    case StreamState: return "stream state";
    case Network: return "network";
    case HTTP: return "HTTP";
    case GDI: return "GDI";
    default: return "unknown";
    }
}

void KRaise(const KString& message, int32_t code) { throw KException(KString(), KTranslate(message), code); }

void KRaiseUntranslated(const KString& message, int32_t code) { throw KException(KString(), message, code); }

void KRaiseNotImplemented(const KString& service)
{
    KString text = KFormatterRef(KTranslate("Service \"{0}\" is not implemented.")).Arg(KTranslate(service)).GetText();
    throw KException(KString(), text, KException::NotImplemented);
}

// ---------------------------------------------------------------- translation

namespace
{
std::atomic<KTranslationDictionary*> gDictionary{nullptr};
std::atomic<KSystemExceptionSink> gSink{nullptr};
}  // namespace

KString KTranslate(const KString& text, const KString& context)
{
    KString result;
    // Pairs with the exchange in KInstallTranslationDictionary: a thread that sees the new pointer
    // also sees the dictionary's finished contents.
    const KTranslationDictionary* dictionary = gDictionary.load(std::memory_order_acquire);
    if (dictionary != nullptr && dictionary->Translate(text, context, result))
        return result;
    return text;
}

void KInstallTranslationDictionary(KTranslationDictionary* dictionary)
{
    KTranslationDictionary* old = gDictionary.exchange(dictionary, std::memory_order_acq_rel);
    // Installing the pointer already in place must not delete it, since it stays installed.
    if (old != dictionary)
        delete old;
}

void KDeleteTranslationDictionary() { KInstallTranslationDictionary(nullptr); }

// ---------------------------------------------------------------- the guard

void KReportSystemException(KString text) noexcept
{
    // Loaded once, so the pointer tested is the one called even if another thread swaps the sink
    // in between.
    if (KSystemExceptionSink sink = gSink.load(std::memory_order_acquire))
    {
        try
        {
            sink(text);
        }
        catch (...)
        {
        }
    }
}

KSystemExceptionSink KSetSystemExceptionSink(KSystemExceptionSink sink) noexcept
{
    return gSink.exchange(sink, std::memory_order_acq_rel);
}

KString KGuardLabel::Text() const
{
    if (text_ == nullptr)
        return KString();
    if (!signature_)
        return KString(text_);
    // "void KAudioPlugin::InitProcessing()", "static bool KThread::Run(int) [with T = int]": the
    // name ends at the parameter list (the first "(" that does not belong to "operator()") and
    // starts after the last blank outside template arguments before it.
    const std::string_view signature(text_);
    size_t end = signature.find('(');
    const size_t call = signature.find("operator()");
    // "operator" has 8 letters, so a match means the "(" found is the operator's own; end + 2
    // skips its "()" to reach the parameter list.
    if (call != std::string_view::npos && call + 8 == end)
        end = signature.find('(', end + 2);
    if (end == std::string_view::npos)
        end = signature.size();
    size_t start = 0;
    int depth = 0;
    // Read backwards, ">" opens a template list and "<" closes it. In "void Map<int,
    // long>::Put(int)" the blank after the comma is met at depth 1 and passed over; the one after
    // "void" sets start to 5, giving "Map<int, long>::Put". Without such a blank, as in a
    // constructor, start stays 0.
    for (size_t i = end; i > 0; --i)
    {
        const char c = signature[i - 1];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (c == ' ' && depth == 0)
        {
            start = i;
            break;
        }
    }
    const std::string_view name = signature.substr(start, end - start);
    return KString::FromUTF8(std::string(name));
}

void KReportGuardFailure(const KGuardLabel& label) noexcept
{
    try
    {
        KString text = KFormatterRef(KTranslate("SYSTEM EXCEPTION! {0}")).Arg(label.Text()).GetText();
        KReportSystemException(text);
    }
    catch (...)
    {
        // Formatting itself failed (out of memory): report the fixed prefix.
        KReportSystemException(KString("SYSTEM EXCEPTION! "));
    }
}
