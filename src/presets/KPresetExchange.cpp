/*
 * Runs one round of preset exchange between a manager's local file and a server: fetch, check,
 * merge, upload, save. Run drives the steps in a fixed order and keeps its changes in a tree in
 * memory, so an error raised halfway leaves the user's file as it was. Network work goes through
 * Receive and Send, which run cancellable jobs and report to one progress window. Whatever arrives
 * passes ParseReply and CheckReply before it is merged. RunNow and RunAutomatic wrap the same
 * round, the first with dialogs and the second silently.
 */
#include "presets/KPresetExchange.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "core/KChar.h"
#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KHTTPStream.h"
#include "io/KMemoryStream.h"
#include "io/KURL.h"
#include "io/KXMLItem.h"
#include "io/KZLibStream.h"
#include "plugin/KContentData.h"
#include "plugin/KMakerServer.h"
#include "plugin/KPluginConfiguration.h"
#include "presets/KPresetManager.h"
#include "presets/windows/KPresetWindow.h"
#include "ui/controls/KNetworkJob.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/lists/KMessageDialogWindow.h"

namespace
{

// The names below are built on first use, and the language makes that initialisation thread-safe.
// This matters because CheckReply reads them inside a network job while Run reads them on the
// caller's side.
const KString& PresetTag()
{
    static const KString text = KString::FromLiteral("preset");
    return text;
}

const KString& DirectoryTag()
{
    static const KString text = KString::FromLiteral("Directory");
    return text;
}

const KString& NameKey()
{
    static const KString text = KString::FromLiteral("name");
    return text;
}

// Folders spell this attribute with a capital and presets do not, so keep this key apart from
// NameKey.
const KString& FolderNameKey()
{
    static const KString text = KString::FromLiteral("Name");
    return text;
}

// The key has two roles. On a preset it holds the number the exchange gave it; on the root of the
// local file it holds the first number not yet received, which Run compares with the reply.
const KString& IndexKey()
{
    static const KString text = KString::FromLiteral("ExchangeIndex");
    return text;
}

const KString& LastExchangeKey()
{
    static const KString text = KString::FromLiteral("LastOnlineExchange");
    return text;
}

const KString& Encoding()
{
    static const KString text = KString::FromLiteral("utf-8");
    return text;
}

constexpr const char* ServerFailure = "Could not access the preset exchange server.";
constexpr const char* UnreadableFile =
    "The presets file could not be read, so it is kept as it is and nothing was saved.";

// Guards StoredOptions, which hands out a bare reference: take the lock before calling it and copy
// the value out before letting go.
std::mutex gOptionsLock;
KPresetExchange::Options& StoredOptions()
{
    static KPresetExchange::Options options;
    return options;
}
// Null means the system clock. Being atomic, it can be replaced while another thread asks for the
// time.
std::atomic<KPresetExchange::Clock> gClock{nullptr};

KDateTime Now()
{
    if (KPresetExchange::Clock clock = gClock.load())
        return clock();
    return KDateTime::Now();
}

// Case does not matter, so "Preset" and "PRESET" both count as preset elements.
bool IsNamed(const KXMLItem& item, const KString& name)
{
    return KStringUtils::CompareNoCase(item.GetName(), name) == 0;
}

[[noreturn]] void RaiseServerFailure() { KRaise(KString(ServerFailure), KException::Network); }

// Refusals carry the StreamData code, unlike the Network code of RaiseServerFailure. CheckReply's
// callers tell a refusal by the exception itself, so the text does not reach the user through Run.
[[noreturn]] void Refuse(const char* what) { KRaise(KString::FromUTF8(what), KException::StreamData); }

// Both requests start with these two fields: the manager's name as "id" and "receive" or "send" as
// "cmd". Send adds the "data" field itself.
KHTTPFieldList Fields(const KString& id, const char* command)
{
    KHTTPFieldList fields;
    fields.Add(KHTTPField{KString("id"), id});
    fields.Add(KHTTPField{KString("cmd"), KString(command)});
    return fields;
}

// The stream stops with the job's cancel flag for as long as the job runs: the flag goes with it.
class JobStream
{
public:
    JobStream(KHTTPStream& http, const KPresetExchange::Options& options, const std::atomic<bool>& cancel) : http_(http)
    {
        http.SetCancelFlag(&cancel);
        http.SetTimeouts(options.connectTimeoutMs, options.transferTimeoutMs);
        http.SetTrustedAuthorityFile(options.trustedAuthorityFile);
    }
    // The flag belongs to the job and the stream may outlive it, as it does between the two jobs
    // of Receive, so the pointer must not stay behind.
    ~JobStream() { http_.SetCancelFlag(nullptr); }
    JobStream(const JobStream&) = delete;
    JobStream& operator=(const JobStream&) = delete;

private:
    KHTTPStream& http_;
};

// ---------------------------------------------------------------- reading what the server sent

// Digit pairs into bytes; white space between them is skipped. Raises for any other character
// and for an odd number of digits.
std::string DecodeHex(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() / 2);
    // Holds the first digit of a pair, or -1 when none is waiting. For "4A 4b" it goes 4, -1, 4,
    // -1 and the bytes are 0x4A and 0x4B. White space may even split a pair, since skipping it
    // leaves this value alone.
    int high = -1;
    for (const char c : text)
    {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        // The step through unsigned char keeps bytes from 0x80 up from turning into negative
        // values where char is signed.
        const int value = KChar::DigitValue(static_cast<char16_t>(static_cast<unsigned char>(c)));
        if (high < 0)
            high = value;
        else
        {
            bytes.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    // A digit still waiting at the end means the count was odd, so the last byte is incomplete.
    if (high >= 0)
        KRaise(KString("Value doesn't have correct format."), KException::StreamData);
    return bytes;
}

// The two bytes a zlib stream starts with: deflate, and the check that makes them a multiple of 31.
bool LooksCompressed(const std::string& bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    // For the common start 0x78 0x9C the low half is 8, the high half is 7, and 0x789C is 30876,
    // which is 31 times 996. A plain document starting with "<" (0x3C) fails at once because its
    // low half is 12.
    return (first & 0x0F) == 8 && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
}

// One whole document, compressed (inflating at most limit bytes) or plain. False when the data
// held no element.
bool ParseDocument(const std::string& bytes, int64_t limit, KXMLItem& into)
{
    // The limit is applied to the raw bytes first, which also bounds plain documents; the inflater
    // gets the same limit below because a small compressed input can grow far beyond its own size.
    if (int64_t(bytes.size()) > limit)
        KRaise(KString("Source compressed stream has invalid content."), KException::StreamData);
    KMemoryStream memory;
    memory.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing left the position at the end, so without this the parser would find nothing to read.
    memory.Seek(0, KStream::FromStart);
    if (!LooksCompressed(bytes))
        return into.Parse(memory, true);
    KZLibStream inflater(&memory, false);
    inflater.SetOutputLimit(limit);
    const bool parsed = into.Parse(inflater, true);
    inflater.End();
    return parsed;
}

// The deepest level of elements below the item (its children are level 1), without recursion.
int32_t Depth(const KXMLItem& item)
{
    // An explicit stack replaces recursion, so a very deep tree costs heap memory and not call
    // stack. An item without children gives 0, and one with a child that has a child gives 2.
    struct Step
    {
        const KXMLItem* item;
        int32_t level;
    };
    std::vector<Step> pending{{&item, 0}};
    int32_t deepest = 0;
    while (!pending.empty())
    {
        const Step step = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, step.level);
        for (int32_t i = 0; i < step.item->GetSubItemCount(); ++i)
            pending.push_back(Step{step.item->GetSubItemAt(i), step.level + 1});
    }
    return deepest;
}

bool IsUsableName(const KString& name)
{
    return name.Length() <= KPresetExchange::MaxNameLength && KPresetManagerBase::IsAcceptableName(name);
}

// Decimal digits only, at most MaxExchangeIndex.
bool IsUsableIndex(const KString& text)
{
    // Ten digits at most keep the sum below far inside 64 bits, so it cannot overflow before the
    // range test. Leading zeros count towards the length, so an eleven-character "00000000007" is
    // refused.
    if (text.IsEmpty() || text.Length() > 10)
        return false;
    int64_t value = 0;
    for (int32_t i = 0; i < text.Length(); ++i)
    {
        const char16_t c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= KPresetExchange::MaxExchangeIndex;
}

// Unpacks the preset's hex text into a tree that is dropped afterwards, purely to see that it can
// be read within the size and depth limits. The preset itself stays compressed in the reply.
// Decoding and parsing errors are turned into one refusal.
void CheckCompressedPreset(const KXMLItem& preset)
{
    KXMLItem plain;
    bool parsed = false;
    try
    {
        parsed = ParseDocument(DecodeHex(preset.GetText().ToUTF8()), KPresetExchange::MaxPresetInflatedBytes, plain);
    }
    catch (const KException&)
    {
        Refuse("A compressed preset of the exchange is damaged or too large.");
    }
    if (!parsed)
        Refuse("A compressed preset of the exchange is empty.");
    if (Depth(plain) > KPresetExchange::MaxReplyDepth)
        Refuse("A preset of the exchange is nested too deeply.");
}

// ---------------------------------------------------------------- the exchange's steps

// The presets and folders below the element in document order, parents before children (the
// folder structure only: what a preset holds is its owner's).
template <class Visit>
void WalkPresets(KXMLItem& root, Visit&& visit)
{
    // Folders wait on this stack while the presets directly inside the current one are visited. A
    // preset that follows a subfolder is therefore visited before the presets inside that
    // subfolder.
    std::vector<KXMLItem*> pending{&root};
    while (!pending.empty())
    {
        KXMLItem* folder = pending.back();
        pending.pop_back();
        std::vector<KXMLItem*> folders;
        for (int32_t i = 0; i < folder->GetSubItemCount();)
        {
            KXMLItem* child = folder->GetSubItemAt(i);
            if (IsNamed(*child, PresetTag()))
            {
                // The visitor answers whether the preset goes.
                if (visit(*child))
                {
                    // The index is not advanced after a deletion, because the next sibling has
                    // moved into this position; stepping on would skip it.
                    folder->DeleteSubItem(child);
                    continue;
                }
            }
            else if (IsNamed(*child, DirectoryTag()))
                folders.push_back(child);
            ++i;
        }
        // Pushed in reverse so that the first folder is popped first. Only presets are deleted
        // during the walk, never a folder waiting here.
        pending.insert(pending.end(), folders.rbegin(), folders.rend());
    }
}

// Removes the "Directory" elements without attributes and children, the innermost first.
void RemoveEmptyFolders(KXMLItem& element)
{
    // Counting down keeps the remaining positions valid after a deletion. Going into the child
    // before testing it lets a folder that held nothing but empty folders disappear as well.
    for (int32_t i = element.GetSubItemCount() - 1; i >= 0; --i)
    {
        KXMLItem* child = element.GetSubItemAt(i);
        RemoveEmptyFolders(*child);
        if (IsNamed(*child, DirectoryTag()) && child->GetAttributeCount() == 0 && child->GetSubItemCount() == 0)
            element.DeleteSubItem(child);
    }
}

// Collects the body until Read gives zero or less. The loop has no limit of its own and relies on
// the SetMaxBodySize call that Receive makes on the stream.
std::string ReadBody(KHTTPStream& http)
{
    std::string body;
    char chunk[4096];
    for (;;)
    {
        const int32_t got = http.Read(chunk, static_cast<int32_t>(sizeof chunk));
        if (got <= 0)
            break;
        body.append(chunk, static_cast<size_t>(got));
    }
    return body;
}

// What the receive step brings: the reply tree (empty on any failure), or a refusal of its content.
struct Received
{
    std::unique_ptr<KXMLItem> reply;
    bool refused = false;
};

// Works in two jobs on one stream: the first connects, the second sends the request, reads and
// checks. Failures of the KException kind end here as an empty reply, so Run decides what they
// mean. Both lambdas write to locals by reference, which are read only after the job call has
// returned.
Received Receive(const KString& url, const KString& id, const KPresetExchange::Options& options, KControl* parent,
                 KProgressWindow& window)
{
    Received received;
    try
    {
        const KURL target = KParseURL(url, KString("https"));
        const KHTTPFieldList fields = Fields(id, "receive");
        KHTTPStream http;
        http.SetMaxBodySize(KPresetExchange::MaxReplyBodyBytes);
        KRunNetworkJob(
            [&](const std::atomic<bool>& cancel) {
                JobStream bound(http, options, cancel);
                http.OpenPost(target, &fields);
            },
            parent, KString(), &window);
        window.AddProgress(1, 0);
        std::unique_ptr<KXMLItem> reply;
        bool refused = false;
        KRunNetworkJob(
            [&](const std::atomic<bool>& cancel) {
                JobStream bound(http, options, cancel);
                // The connection ends on the thread that used it, whatever happens.
                struct Closer
                {
                    KHTTPStream& stream;
                    // Declared after the JobStream and so destroyed before it: the connection
                    // closes while the cancel flag and this job are still there.
                    ~Closer() { stream.Close(); }
                } closer{http};
                if (!http.SendRequest(1))
                    RaiseServerFailure();
                reply = KPresetExchange::ParseReply(ReadBody(http));
                try
                {
                    KPresetExchange::CheckReply(*reply);
                }
                catch (const KException&)
                {
                    // A refusal is kept as a flag because an exception would end in the outer
                    // handler and look like a plain connection failure. Run treats the two
                    // differently.
                    refused = true;
                }
            },
            parent, KTranslate(KString("Performing online preset exchange")), &window);
        received.refused = refused;
        if (!refused)
            received.reply = std::move(reply);
    }
    catch (const KException&)
    {
        // No connection, a refused or malformed reply, a cancel: the reply stays empty.
        received.reply.reset();
    }
    return received;
}

// Posts "send" with the upload tree; raises the connection's failure when it cannot connect and
// the server failure when the request fails or the answer is not "OK".
void Send(const KString& url, const KString& id, const KXMLItem& upload, const KPresetExchange::Options& options,
          KControl* parent, KProgressWindow& window)
{
    KMemoryStream packed;
    upload.SaveCompressed(packed, Encoding());
    KHTTPFieldList fields = Fields(id, "send");
    fields.Add(KHTTPField{KString("data"), packed.ReadHex(true)});
    const KURL target = KParseURL(url, KString("https"));

    // These two flags and the kept exception tell the outcomes apart. A failure before the
    // connection is passed on unchanged; one after it, an unsent request or another answer leaves
    // accepted false and becomes the server failure.
    bool connected = false;
    bool accepted = false;
    std::exception_ptr failure;
    KRunNetworkJob(
        [&](const std::atomic<bool>& cancel) {
            try
            {
                KHTTPStream http;
                JobStream bound(http, options, cancel);
                http.SetMaxBodySize(4096);
                http.OpenPost(target, &fields);
                connected = true;
                if (!http.SendRequest(1))
                    return;
                KString line = http.ReadLine();
                line.Trim();
                // Trimmed and compared without case, so an answer line such as " ok " is accepted
                // too.
                accepted = KStringUtils::CompareNoCase(line, KString("OK")) == 0;
            }
            catch (...)
            {
                failure = std::current_exception();
            }
        },
        parent, KString(), &window);
    if (failure && !connected)
        std::rethrow_exception(failure);
    if (!accepted)
        RaiseServerFailure();
}

}  // namespace

// ---------------------------------------------------------------- settings

KPresetExchange::Options KPresetExchange::SetOptions(const Options& options)
{
    std::lock_guard<std::mutex> guard(gOptionsLock);
    // The old options are copied before the overwrite and returned, so a caller can put them back
    // later.
    Options previous = StoredOptions();
    StoredOptions() = options;
    return previous;
}

KPresetExchange::Options KPresetExchange::GetOptions()
{
    std::lock_guard<std::mutex> guard(gOptionsLock);
    return StoredOptions();
}

KPresetExchange::Clock KPresetExchange::SetClock(Clock clock) { return gClock.exchange(clock); }

// ---------------------------------------------------------------- the reply

std::unique_ptr<KXMLItem> KPresetExchange::ParseReply(const std::string& body)
{
    const std::string bytes = DecodeHex(body);
    auto tree = std::make_unique<KXMLItem>();
    // No bytes or no element gives an empty tree, never null, which CheckReply can walk and Run
    // recognises as no reply. Bad hex and damaged data raise instead.
    if (bytes.empty() || !ParseDocument(bytes, MaxReplyInflatedBytes, *tree))
        return std::make_unique<KXMLItem>();
    return tree;
}

void KPresetExchange::CheckReply(const KXMLItem& reply)
{
    // The whole tree is measured first, including what presets contain; the walk below goes into
    // folders only and counts their levels separately.
    if (Depth(reply) > MaxReplyDepth)
        Refuse("The exchange's presets are nested too deeply.");
    struct Step
    {
        const KXMLItem* folder;
        int32_t level;
    };
    // The reply itself is level 0, so a folder directly below it is level 1. A folder at exactly
    // MaxFolderDepth still passes.
    std::vector<Step> pending{{&reply, 0}};
    int32_t presets = 0;
    while (!pending.empty())
    {
        const Step step = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < step.folder->GetSubItemCount(); ++i)
        {
            const KXMLItem& child = *step.folder->GetSubItemAt(i);
            if (IsNamed(child, DirectoryTag()))
            {
                const int found = child.FindAttribute(FolderNameKey());
                if (found < 0 || !IsUsableName(child.GetAttributeAt(found).value))
                    Refuse("A folder of the exchange has no usable name.");
                if (step.level + 1 > MaxFolderDepth)
                    Refuse("The exchange's folders are nested too deeply.");
                pending.push_back(Step{&child, step.level + 1});
                continue;
            }
            if (!IsNamed(child, PresetTag()))
                continue;
            // Counts across all folders of the reply, not per folder; exactly MaxReplyPresets are
            // still accepted.
            if (++presets > MaxReplyPresets)
                Refuse("The exchange sent too many presets.");
            // A preset without a name is the exchange's own signal to stop, not a refusal.
            const int name = child.FindAttribute(NameKey());
            if (name >= 0 && !IsUsableName(child.GetAttributeAt(name).value))
                Refuse("A preset name of the exchange could be taken for a path.");
            const int index = child.FindAttribute(IndexKey());
            if (index >= 0 && !IsUsableIndex(child.GetAttributeAt(index).value))
                Refuse("An exchange index of the exchange is no number in range.");
            if (KPresetManagerBase::IsCompressed(child))
                CheckCompressedPreset(child);
        }
    }
}

// ---------------------------------------------------------------- the exchange

int32_t KPresetManagerBase::OnlineExchange(const KString& url, KControl* parent)
{
    return KPresetExchange::Run(*this, url, parent);
}

int32_t KPresetExchange::Run(KPresetManagerBase& manager, const KString& url, KControl* parent)
{
    // One copy serves the whole run, so a SetOptions call in the meantime affects only later runs.
    const Options options = GetOptions();

    // 1. The user's file; only a missing one starts empty: one that exists and does not read is
    // never written over.
    KXMLItem local(KString("presets"));
    try
    {
        manager.LoadPresetsFile(local);
    }
    catch (const KException&)
    {
        KRaise(KString(UnreadableFile), KException::StreamData);
    }
    // 2.
    local.SetAttribute(LastExchangeKey(), Now().ToText());

    // 3.
    auto window = std::make_unique<KProgressWindow>(
        KContentDataRef(KTranslate(KString("Searching for internet connection for online preset exchange")),
                        KContentDataRef::ValueDisplayWord),
        parent, 0.0, double(ProgressRange), 0.0, true, 1, KString());
    window->FitToContent();
    window->Show(parent);

    // 4. and 5.
    Received received = Receive(url, manager.name, options, parent, *window);
    if (received.refused)
    {
        // Whatever else the reply held, a server that sends such data is not taken at its word.
        window.reset();
        RaiseServerFailure();
    }
    // Null stands for a failed Receive, and a tree without attributes and children for a server
    // that sent nothing; both are handled as no answer.
    const KXMLItem* reply = received.reply.get();
    if (reply == nullptr || (reply->GetAttributeCount() == 0 && reply->GetSubItemCount() == 0))
    {
        window.reset();
        // The attempt is recorded, so the automatic run waits for the next interval.
        manager.SavePresetsFile(local, false);
        RaiseServerFailure();
    }

    // 6. and 7.
    window->AddProgress(1, 0);
    // The user's file has not been through CheckReply, so its number is forced into range here. A
    // missing one counts as 0.
    const int64_t localIndex = std::clamp<int64_t>(
        KStringUtils::TextToInt64(local.GetAttributeOrDefault(IndexKey(), KString("0"))), 0, MaxExchangeIndex + 1);
    int64_t highest = 0;
    bool unnamed = false;
    WalkPresets(*received.reply, [&](KXMLItem& preset) {
        if (unnamed)
            return false;
        if (preset.FindAttribute(NameKey()) < 0)
        {
            unnamed = true;
            return false;
        }
        const int found = preset.FindAttribute(IndexKey());
        // A preset without an index gets -1, which is below any clamped local index, so it is
        // always dropped from the reply.
        const int64_t index = found < 0 ? -1 : KStringUtils::TextToInt64(preset.GetAttributeAt(found).value);
        highest = std::max(highest, index);
        // True removes the presets already received in earlier rounds. With a local index of 8 and
        // reply indexes 5, 7, 8 and 9, the first two go and the last two stay to be merged; the
        // highest is taken over all four, so next becomes 10.
        return index < localIndex;
    });
    // An unnamed preset ends the run here: nothing is merged or uploaded and the file is not
    // written, not even the new exchange time.
    if (unnamed)
        return 0;
    const auto next = static_cast<int32_t>(highest + 1);

    // 8.
    const int32_t added = KPresetManagerBase::MergePresets(local, *received.reply, next);
    window->AddProgress(1, 0);

    // 9. and 10.
    KXMLItem upload;
    // The pruning below works on this separate tree, so the presets it removes stay in local.
    upload.Assign(local);
    int32_t uploads = 0;
    WalkPresets(upload, [&](KXMLItem& preset) {
        // A preset with an index is left out of the upload, and so is one with an empty name or
        // with "preset" anywhere in it. "Preset 3" and "My PRESET" stay at home while "Warm" is
        // sent.
        if (preset.FindAttribute(IndexKey()) >= 0)
            return true;
        const KString name = preset.GetRequiredAttribute(NameKey());
        if (name.IsEmpty() || name.FindNoCase(KString("preset")) >= 0)
            return true;
        ++uploads;
        return false;
    });
    RemoveEmptyFolders(upload);
    window->AddProgress(1, 0);

    // 11.
    if (uploads > 0)
    {
        KPresetManagerBase::MarkExchangePresets(local, false, KString("0"));
        // If this raises, the save below is not reached, so the file has neither the marks nor the
        // merged presets and the next run starts from the same state.
        Send(url, manager.name, upload, options, parent, *window);
    }

    // 12. and 13.
    window->AddProgress(1, 0);
    // Stored as the first number still wanted: after a highest index of 9 the file says 10, and
    // the next run drops everything below that.
    local.SetAttribute(IndexKey(), KString::Printf("%d", next));
    manager.SavePresetsFile(local, false);
    // A full run advances the window by six single steps, one in Receive and five here; keep that
    // in mind with ProgressRange when adding or removing a step.
    window->AddProgress(1, 0);
    window.reset();
    return added;
}

// ---------------------------------------------------------------- the settings window and the preset window

int32_t KPresetExchange::RunNow(KPresetManagerBase& manager, KControl* parent)
{
    // The result is the number of presets added, 0 when there was nothing new, or -1 after a
    // failure that the user has already seen in a dialog. Only KException is handled; other
    // exceptions pass through to the caller.
    int32_t added = 0;
    try
    {
        added = manager.OnlineExchange(KMakerServer::GetExchangePageURL(), parent);
    }
    catch (const KException& failure)
    {
        KShowErrorDialog(KContentDataRef(failure.GetMessage(), KContentDataRef::ValueDisplayWord), parent, KString());
        return -1;
    }
    const KString text =
        added != 0 ? KFormatterRef(KTranslate(KString("{0} presets have been added."))).ArgInt(added).GetText()
                   : KTranslate(KString("There are no new presets available. Note that presets are managed by our "
                                        "administrators and this is done usually once a week."));
    KShowInformationDialog(KContentDataRef(text, KContentDataRef::ValueDisplayWord), parent, KString());
    return added;
}

bool KPresetExchange::Enable(KPresetManagerBase& manager, bool on)
{
    // The manager's address follows the switch whatever this call answers; the answer is only
    // passed back to the caller.
    const bool saved = KPluginConfiguration::SetOnlinePresetExchange(on);
    manager.exchangeURL = on ? KMakerServer::GetExchangePageURL() : KString();
    return saved;
}

void KPresetExchange::ApplyConfiguration(KPresetManagerBase& manager)
{
    // Sets the address from the stored switch without writing the configuration, unlike Enable.
    manager.exchangeURL =
        KPluginConfiguration::GetOnlinePresetExchange() ? KMakerServer::GetExchangePageURL() : KString();
}

int32_t KPresetExchange::RunAutomatic(KPresetManagerBase& manager, const KString& url, KControl* parent)
{
    // No failure shows a dialog here, and each one gives 0, the same as a run that found nothing
    // new. Exceptions other than KException are reported, since they are not an expected end of a
    // run.
    try
    {
        return manager.OnlineExchange(url, parent);
    }
    catch (const KException&)
    {
        // No network, a server that failed, a cancel: the window opens with what the file holds.
    }
    catch (...)
    {
        KReportSystemException(KString("SYSTEM EXCEPTION! KPresetExchange::RunAutomatic"));
    }
    return 0;
}

// Hands the preset window the silent variant, whose signature the runner must match.
void KPresetExchange::Install() { KPresetWindow::SetExchangeRunner(&KPresetExchange::RunAutomatic); }
