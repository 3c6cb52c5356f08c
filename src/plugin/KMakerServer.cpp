/*
 * Reads the server address and the form key from the plug-in configuration file and builds page
 * URLs and the check token from them. The getters load the file again through ReadSetting on each
 * call, so a changed setting counts from the next call and nothing is cached here. A file that
 * does not load gives empty text, which leads to DefaultAddress for the address and to key 0 for
 * the token.
 */
#include "plugin/KMakerServer.h"

#include <string>

#include "core/KDateTime.h"
#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "plugin/KPluginConfiguration.h"

namespace
{

KString ReadSetting(const char* key)
{
    try
    {
        KXMLItem document(KPluginConfiguration::RootName);
        if (KPluginConfiguration::Load(KPluginConfiguration::GetPluginFile(), document) !=
            KPluginConfiguration::Status::Loaded)
            return KString();
        return document.GetAttributeOrDefault(KString(key), KString());
    }
    catch (const KException&)
    {
        // No home folder: no settings.
        return KString();
    }
}

bool StartsWith(const KString& text, const char* prefix)
{
    const KString p(prefix);
    return text.Length() >= p.Length() && KStringUtils::CompareNoCase(text, 0, p, 0, p.Length()) == 0;
}

}  // namespace

bool KMakerServer::IsUsableAddress(const KString& address)
{
    KString rest;
    if (StartsWith(address, "https://"))
        rest = address.Mid(8);
    else if (StartsWith(address, "http://"))
        rest = address.Mid(7);
    else
        return false;
    // A host of letters, digits, dots and hyphens (a port and a path may follow); no blanks,
    // controls or characters that would change what the request line says.
    int32_t hostLength = 0;
    while (hostLength < rest.Length())
    {
        const char16_t c = rest[hostLength];
        const bool hostChar =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!hostChar)
            break;
        ++hostLength;
    }
    // A bare scheme has no host and is refused.
    if (hostLength == 0)
        return false;
    for (int32_t i = hostLength; i < rest.Length(); ++i)
    {
        const char16_t c = rest[i];
        if (c <= 32 || c >= 127 || c == '"' || c == '<' || c == '>' || c == '\\')
            return false;
    }
    // The first character after the host must open a port or a path: "host:80/x" passes,
    // "user@host" stops at "@" and fails.
    return hostLength == rest.Length() || rest[hostLength] == ':' || rest[hostLength] == '/';
}

KString KMakerServer::GetAddress()
{
    KString address = ReadSetting(ServerKey);
    address.Trim();
    if (!IsUsableAddress(address))
        address = KString(DefaultAddress);
    // GetPageURL adds its own slash. The address has passed the check by now, so the loop stops at
    // the host at the latest.
    while (address.Length() > 0 && address[address.Length() - 1] == '/')
        address.Delete(address.Length() - 1, 1);
    return address;
}

bool KMakerServer::SetAddress(const KString& address)
{
    if (!IsUsableAddress(address))
        return false;
    return KPluginConfiguration::Change(KPluginConfiguration::GetPluginFile(), [&](KXMLItem& document) {
        document.SetAttribute(KString(ServerKey), address);
    });
}

KString KMakerServer::GetPageURL(const KString& page)
{
    KString url = GetAddress();
    url.Append("/");
    url.Append(page);
    return url;
}

KString KMakerServer::GetExchangePageURL() { return GetPageURL(KString(ExchangePage)); }

KString KMakerServer::FormCheckToken(int32_t year, uint64_t key)
{
    constexpr uint64_t Modulus = 10000000000ull;
    const uint64_t y = static_cast<uint64_t>(year < 0 ? 0 : year);
    // Both terms are reduced before the sum, and the largest year times the factor still fits 64
    // bits. Year 2024 with key 0 gives 2577980264.
    const uint64_t value = (y * 2654435761ull % Modulus + key % Modulus) % Modulus;
    char digits[11];
    uint64_t v = value;
    // Filled from the last digit, so 42 becomes "0000000042".
    for (int i = 9; i >= 0; --i)
    {
        digits[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    digits[10] = 0;
    return KString::FromUTF8(std::string(digits, 10));
}

KString KMakerServer::GetFormCheckToken()
{
    KString text = ReadSetting(FormCheckKey);
    text.Trim();
    uint64_t key = 0;
    // Nineteen digits fit 64 bits without overflow; later characters are ignored, and a non-digit
    // before that makes the key 0.
    for (int32_t i = 0; i < text.Length() && i < 19; ++i)
    {
        const char16_t c = text[i];
        if (c < '0' || c > '9')
        {
            key = 0;
            break;
        }
        key = key * 10 + static_cast<uint64_t>(c - '0');
    }
    return FormCheckToken(KDateTime::NowUTC().year, key);
}
