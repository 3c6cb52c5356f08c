#pragma once
// KPresetExchange: the online preset exchange of a preset manager with the maker's server. One
// exchange posts "receive" and merges the presets the server lists that the user's file lacks
// (marked with the server's next exchange index), then posts "send" with the user's own presets
// that were never offered, and saves the presets file. The requests run on the network worker
// (KRunNetworkJob) while a progress window shows; reading, merging and saving the presets file
// happen on the user-interface thread.
//
// Everything the server answers is outside input: the reply body and every inflated payload are
// bounded, and a reply whose presets or folders carry names that could pass for a path, nest too
// deeply, hold damaged or oversized compressed data or exchange indexes that are no numbers in
// range is refused as a whole before the presets file is touched.
//
// The settings window's handlers (run now, switch on and off) and the preset window's automatic
// run live here too; the exchange runs only when a preset window opens or the user asks for it,
// never when an instance is made.
#include <cstdint>
#include <memory>
#include <string>

#include "core/KDateTime.h"
#include "core/KString.h"

class KControl;
class KPresetManagerBase;
class KXMLItem;

class KPresetExchange
{
public:
    // The bounds of what the server may send.
    static constexpr int64_t MaxReplyBodyBytes = int64_t(8) << 20;       // hexadecimal text
    static constexpr int64_t MaxReplyInflatedBytes = int64_t(32) << 20;  // the reply's document
    static constexpr int64_t MaxPresetInflatedBytes = int64_t(4) << 20;  // one compressed preset
    static constexpr int32_t MaxReplyDepth = 64;                         // element levels below the root
    static constexpr int32_t MaxFolderDepth = 16;                        // "Directory" levels
    static constexpr int32_t MaxReplyPresets = 20000;
    static constexpr int32_t MaxNameLength = 256;
    // The highest exchange index a received preset may carry (one more must still fit).
    static constexpr int64_t MaxExchangeIndex = 2147483646;
    // The progress window's range; the exchange advances it six times.
    static constexpr int32_t ProgressRange = 5;

    // How the requests are made.
    struct Options
    {
        KString trustedAuthorityFile;  // extra certificate authorities for "https" (tests)
        int32_t connectTimeoutMs = 15000;
        int32_t transferTimeoutMs = 15000;
    };
    // [host set-up] The options from now on; the previous ones are returned.
    static Options SetOptions(const Options& options);
    static Options GetOptions();
    // The local time written as "LastOnlineExchange"; tests fake it.
    using Clock = KDateTime (*)();
    // [host set-up] Null: KDateTime::Now. The previous one is returned.
    static Clock SetClock(Clock clock);

    KPresetExchange() = delete;

    // [user-interface] One exchange of the manager's presets file with the exchange page url (any
    // scheme KHTTPStream takes; "https" when it names none), the progress window over parent: the
    // number of presets added. Raises "Could not access the preset exchange server." when the
    // server cannot be reached or answers wrongly (the new "LastOnlineExchange" is saved when the
    // receive step failed, nothing when the reply was refused or a later step failed), the
    // connection's own failure when the "send" request cannot connect, "Processing has been
    // cancelled." when the user cancels outside the receive step, and, writing nothing and sending
    // nothing, when the presets file exists but cannot be read. 0 without saving anything when a
    // received preset has no name.
    static int32_t Run(KPresetManagerBase& manager, const KString& url, KControl* parent);

    // [user-interface] The settings window's "Exchange now": the exchange with the maker's exchange
    // page over parent, then "{0} presets have been added." or the note that there are none, or
    // the failure in the error dialog. The number added, -1 after a failure.
    static int32_t RunNow(KPresetManagerBase& manager, KControl* parent);
    // [user-interface] The settings window's check box: "OnlinePresetExchange" 1 or 0 in the
    // maker-wide configuration (never written over a file that does not read) and the manager's
    // exchange URL, the exchange page or empty. False when the setting could not be written (the
    // URL follows the choice all the same).
    static bool Enable(KPresetManagerBase& manager, bool on);
    // [host set-up | user-interface] The manager's exchange URL from the setting: the exchange page
    // when it is on, empty otherwise. Reads the configuration only; no request is made.
    static void ApplyConfiguration(KPresetManagerBase& manager);
    // [user-interface] The preset window's automatic run: Run, with every failure kept quiet (the
    // user did not ask for it, and a computer without a network must not be told so at every
    // opening); the number added, 0 after a failure.
    static int32_t RunAutomatic(KPresetManagerBase& manager, const KString& url, KControl* parent);
    // [host set-up] Makes RunAutomatic the preset windows' exchange runner.
    static void Install();

    // [any thread] The reply body of "receive" as a tree: hexadecimal digit pairs (white space
    // between them is skipped) of a zlib-compressed or plain XML document; an empty body or one
    // without elements gives an empty root. Raises a KException for a body that is no such
    // document or inflates past MaxReplyInflatedBytes.
    static std::unique_ptr<KXMLItem> ParseReply(const std::string& body);
    // [any thread] Raises a KException naming the first refused part of a reply tree: a folder
    // without a usable "Name", a preset name that IsAcceptableName refuses or that is longer than
    // MaxNameLength, an "ExchangeIndex" that is not decimal digits up to MaxExchangeIndex,
    // elements deeper than MaxReplyDepth or folders deeper than MaxFolderDepth, more than
    // MaxReplyPresets presets, or a compressed preset whose payload is damaged, inflates past
    // MaxPresetInflatedBytes or nests too deeply.
    static void CheckReply(const KXMLItem& reply);
};
