#pragma once
// The maker's server, which the form submissions, the update check and the preset exchange talk
// to. Its address is a setting of the maker-wide configuration file ("Server" in
// "KPluginConfiguration.xml"), never a literal in the code that uses it; its scheme decides the
// transport: "https" (the default) or "http" when a user configures it so.
//
// The check token of the form submissions is derived from the current year (UTC) and a key that
// is a setting as well ("FormCheckKey", a decimal number). It only lets the server tell the
// program's submissions from other posts: a spam filter that anybody can recompute, never an
// authentication. It is never logged.
#include <cstdint>

#include "core/KString.h"

class KMakerServer
{
public:
    static constexpr const char* ServerKey = "Server";
    static constexpr const char* FormCheckKey = "FormCheckKey";
    static constexpr const char* DefaultAddress = "https://kelvane.example";
    // The page the notes and presets are posted to.
    static constexpr const char* SubmissionPage = "submitnoteprog.php";
    // The page of the online preset exchange.
    static constexpr const char* ExchangePage = "konlinepresetexchange.php";

    KMakerServer() = delete;

    // [any thread] The configured address without a trailing "/": an "http://" or "https://"
    // address with a host, else (absent, unreadable or anything else) DefaultAddress.
    static KString GetAddress();
    // [user-interface] Stores an address; false (nothing stored) for one GetAddress would not take.
    static bool SetAddress(const KString& address);
    // Whether GetAddress takes the text.
    static bool IsUsableAddress(const KString& address);
    // [any thread] The address joined with a page ("https://kelvane.example/submitnoteprog.php").
    static KString GetPageURL(const KString& page);
    // [any thread] The exchange page: GetPageURL(ExchangePage).
    static KString GetExchangePageURL();

    // [any thread] The token for the current UTC year and the configured key (0 when absent).
    static KString GetFormCheckToken();
    // The rule: the ten decimal digits (leading zeros kept) of (year · 2654435761 + key) mod 10^10.
    static KString FormCheckToken(int32_t year, uint64_t key);
};
