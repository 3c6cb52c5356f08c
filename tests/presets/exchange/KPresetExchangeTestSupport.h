// What the online exchange tests share: a private home with the maker folder, the manager
// "KOrvanta" over the small test owner, a worker of the test's own, a fixed clock, and a fake
// exchange server on 127.0.0.1 (https with a test authority unless a test is about the protocol
// only) that answers "receive" and "send" as the test sets it and records every request.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestCertificates.h"
#include "common/KTestFiles.h"
#include "common/KTestHTTPServer.h"
#include "common/KTestHome.h"
#include "common/KTestModalFixture.h"
#include "common/KTestUIThreadCall.h"
#include "common/KTestXML.h"
#include "core/KDateTime.h"
#include "io/KMemoryStream.h"
#include "io/KNetWorker.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "presets/KPresetExchange.h"
#include "presets/KPresetManager.h"
#include "presets/KPresetsTestSupport.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KNetworkJob.h"
#include "ui/controls/KProgressBar.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/controls/KStatic.h"

namespace KExchangeTest
{

using KPresetsTest::AddFolder;
using KPresetsTest::AddPreset;
using KTestXML::Attr;

constexpr const char* ServerFailure = "Could not access the preset exchange server.";
constexpr const char* Page = "/konlinepresetexchange.php";

// The local time of every exchange in these tests.
inline KDateTime FixedNow() { return KDateTime(2024, 3, 1, 10, 0, 0); }

// A preset with an exchange index.
inline KXMLItem* AddIndexed(KXMLItem& parent, const std::string& name, int index, const std::string& value = "1")
{
    KXMLItem* preset = AddPreset(parent, name, value);
    preset->SetAttribute(KString("ExchangeIndex"), KString::FromUTF8(std::to_string(index)));
    return preset;
}

// The bytes as upper-case hexadecimal digit pairs.
inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes)
    {
        const auto b = static_cast<unsigned char>(c);
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// A reply body as the server sends it: the tree zlib-compressed, in hexadecimal.
inline std::string CompressedBody(const KXMLItem& tree)
{
    KMemoryStream packed;
    tree.SaveCompressed(packed, KString("utf-8"));
    return packed.ReadHex(true).ToUTF8();
}

// The "data" field of a "send" read back: hexadecimal, then the compressed document.
inline std::unique_ptr<KXMLItem> DecodeData(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    KMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.Seek(0, KStream::FromStart);
    auto tree = std::make_unique<KXMLItem>();
    EXPECT_TRUE(tree->LoadFromStream(stream, true));
    return tree;
}

// The names of the presets below the element, depth first, folders as "Folder/name".
inline std::vector<std::string> PresetNames(const KXMLItem& element, const std::string& prefix = "")
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < element.GetSubItemCount(); ++i)
    {
        const KXMLItem& child = *element.GetSubItemAt(i);
        if (child.GetName() == KString("preset"))
            names.push_back(prefix + Attr(child, "name"));
        else if (child.GetName() == KString("Directory"))
            for (const std::string& name : PresetNames(child, prefix + Attr(child, "Name") + "/"))
                names.push_back(name);
    }
    return names;
}

// The first preset of the name anywhere below the element, or null.
inline const KXMLItem* FindPreset(const KXMLItem& element, const std::string& name)
{
    for (int32_t i = 0; i < element.GetSubItemCount(); ++i)
    {
        const KXMLItem& child = *element.GetSubItemAt(i);
        if (child.GetName() == KString("preset") && Attr(child, "name") == name)
            return &child;
        if (const KXMLItem* found = FindPreset(child, name))
            return found;
    }
    return nullptr;
}

// The decoded form fields of a request, in order.
inline KTestNet::FieldList Form(const KTestNet::Request& request) { return KTestNet::DecodeForm(request.body); }

inline std::string Field(const KTestNet::Request& request, const std::string& name)
{
    for (const auto& [key, value] : Form(request))
        if (key == name)
            return value;
    return "<absent>";
}

// What the fake server answers to each command; the test changes it between exchanges.
class FakeExchange
{
public:
    struct Answer
    {
        Answer(int status = 200, std::string body = std::string(), bool never = false,
               std::function<void()> before = nullptr)
            : status(status), body(std::move(body)), never(never), before(std::move(before))
        {
        }
        int status = 200;
        std::string body;
        bool never = false;  // waits until the client gives up
        // Runs before the answer goes (on the server's thread).
        std::function<void()> before;
    };

    void SetReceive(Answer answer)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        receive_ = std::move(answer);
    }
    void SetSend(Answer answer)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        send_ = std::move(answer);
    }
    // A reply of presets, compressed.
    void SetReceiveTree(const KXMLItem& tree) { SetReceive(Answer{200, CompressedBody(tree)}); }

    KTestNet::Handler Handler()
    {
        return KTestNet::ByPath({{Page, [this](KTestNet::Connection& connection) { Serve(connection); }}});
    }

private:
    void Serve(KTestNet::Connection& connection)
    {
        const std::string command = Field(connection.GetRequest(), "cmd");
        Answer answer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            answer = command == "receive" ? receive_ : command == "send" ? send_ : Answer{400, "unknown"};
        }
        if (answer.before)
            answer.before();
        if (answer.never)
        {
            connection.WaitUntilClosed();
            return;
        }
        connection.Send(KTestNet::Reply(answer.status, answer.body));
    }

    std::mutex mutex_;
    Answer receive_{200, ""};
    Answer send_{200, "OK\r\n"};
};

// A file's bytes and modification time, for "not touched".
struct FileState
{
    std::string bytes;
    int64_t mtime = -1;
    bool operator==(const FileState& other) const = default;
};

inline void PrintTo(const FileState& state, std::ostream* out)
{
    *out << state.bytes.size() << " bytes, modified " << state.mtime << ": " << state.bytes.substr(0, 200);
}

inline FileState StateOf(const std::string& path)
{
    FileState state;
    struct stat st = {};
    if (stat(path.c_str(), &st) == 0)
        state.mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    state.bytes = KTestFiles::ReadText(path);
    return state;
}

class Fixture : public KTestModal::Fixture
{
protected:
    Fixture()
    {
        manager.name = KString("KOrvanta");
        manager.owner = &owner;
    }
    void SetUp() override
    {
        KTestModal::Fixture::SetUp();
        previousWorker = KNetworkJob::SetWorker(&worker);
        previousClock = KPresetExchange::SetClock(&FixedNow);
        authorityFile = identity.WriteAuthorityFile(home.Path());
        KPresetExchange::Options options;
        options.trustedAuthorityFile = KString::FromUTF8(authorityFile);
        options.connectTimeoutMs = 3000;
        options.transferTimeoutMs = 3000;
        previousOptions = KPresetExchange::SetOptions(options);
    }
    void TearDown() override
    {
        KSetQuestionHandler(nullptr);
        worker.Stop();
        servers.clear();
        KPresetExchange::SetOptions(previousOptions);
        KPresetExchange::SetClock(previousClock);
        KNetworkJob::SetWorker(previousWorker);
        KTestModal::Fixture::TearDown();
    }

    // Shorter waits for a server that never answers.
    void SetTimeouts(int32_t connectMs, int32_t transferMs)
    {
        KPresetExchange::Options options = KPresetExchange::GetOptions();
        options.connectTimeoutMs = connectMs;
        options.transferTimeoutMs = transferMs;
        KPresetExchange::SetOptions(options);
    }

    // The fake server, started on first use: https with the test authority unless plain is set
    // (tests about the protocol and the server's answers only); its exchange page.
    KTestNet::HTTPServer& Server()
    {
        if (servers.empty())
        {
            KTestNet::HTTPServer::Options options;
            options.tls = plain ? nullptr : &identity;
            servers.push_back(std::make_unique<KTestNet::HTTPServer>(fake.Handler(), options));
        }
        return *servers.front();
    }
    // A click on the Cancel button of the progress window that shows (queued as the system would).
    void ClickCancel()
    {
        auto* window = KTestModal::ShownRoot<KProgressWindow>();
        ASSERT_NE(window, nullptr);
        ClickAt(Centre(window->GetCancelButton()));
    }
    KString PageURL() { return KString::FromUTF8(Server().URL(Page)); }
    std::vector<KTestNet::Request> Requests()
    {
        return servers.empty() ? std::vector<KTestNet::Request>() : Server().Requests();
    }

    // ------------------------------------------------------------ the presets file
    std::string Folder() const { return home.Config() + "/Kelvane"; }
    std::string FilePath() const { return Folder() + "/KOrvantapresets.xml"; }
    void RemoveFile() { KOS::DeleteFile(FilePath()); }
    void WriteFile(const KXMLItem& tree)
    {
        ASSERT_TRUE(KOS::CreateDirectory(Folder()));
        tree.SaveToFile(KString::FromUTF8(FilePath()), false, KString("utf-8"));
    }
    void WriteFileText(const std::string& text)
    {
        ASSERT_TRUE(KOS::CreateDirectory(Folder()));
        KTestFiles::WriteText(FilePath(), text);
    }
    std::unique_ptr<KXMLItem> ReadFile()
    {
        auto tree = std::make_unique<KXMLItem>();
        EXPECT_TRUE(tree->LoadFromFile(KString::FromUTF8(FilePath()))) << FilePath();
        return tree;
    }
    // The files of the maker folder (no temporary file may be left behind).
    std::vector<std::string> FolderEntries() const
    {
        std::vector<KOS::DirEntry> entries;
        KOS::ListDirectory(Folder(), entries);
        std::vector<std::string> names;
        for (const KOS::DirEntry& entry : entries)
            names.push_back(entry.name);
        return names;
    }

    // Runs the exchange; the message it raised ("" for none) and the result.
    std::string Exchange(const KString& url, int32_t* result = nullptr)
    {
        try
        {
            const int32_t added = manager.OnlineExchange(url, TheWindow());
            if (result != nullptr)
                *result = added;
            return "";
        }
        catch (const KException& e)
        {
            return e.GetMessage().ToUTF8();
        }
    }

    KTestHome::PrivateHome home{KTestHome::MadeHome | KTestHome::MadeConfig};
    bool plain = false;
    KTestNet::TLSIdentity identity{{"localhost", "127.0.0.1"}};
    std::string authorityFile;
    FakeExchange fake;
    std::vector<std::unique_ptr<KTestNet::HTTPServer>> servers;
    KNetWorker worker;
    KPresetsTest::TestOwner owner;
    KPresetManagerT<KPresetsTest::TestOwner> manager;

private:
    KNetWorker* previousWorker = nullptr;
    KPresetExchange::Clock previousClock = nullptr;
    KPresetExchange::Options previousOptions;
};

}  // namespace KExchangeTest
