// Filling the file list from a folder of 100,000 files against a plain reading of the same folder
// (the standard library's directory iterator, names sorted with std::sort). The counter
// list_per_plain of the Ratio benchmark is what the list adds to the bare reading: making the
// items, the filters, the sort without regard to case and the row geometry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "io/KFileEnumerator.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KControl.h"
#include "ui/lists/KFileListBox.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KPlainStyle.h"

namespace
{
constexpr int Count = 100000;

class StyleServices : public KControlServices
{
public:
    KStyle* GetDefaultStyle() override { return style; }
    KStyle* style = nullptr;
};

// The folder of files, made once per program and removed at its end.
struct Folder
{
    Folder()
    {
        path = KOS::CreateTemporaryDirectory(KOS::TempDirectory(), "korvanta-bench-");
        for (int i = 0; i < Count; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "/Take %06d.wav", (i * 7919) % Count);
            if (std::FILE* file = KOS::OpenFile(path + name, "wb"))
                std::fclose(file);
        }
        for (int i = 0; i < 20; ++i)
            KOS::CreateDirectory(path + "/folder " + std::to_string(i));
    }
    ~Folder() { KOS::RemoveTree(path); }
    std::string path;
};

Folder& TheFolder()
{
    static Folder folder;
    return folder;
}

struct Scene
{
    Scene()
    {
        TheFolder();  // made before anything is timed
        style.SetRenderer(new KRenderer_KBitmap());
        services.style = &style;
        KSetControlServices(&services);
        root = std::make_unique<KControl>(nullptr, "root");
        root->SetSizeFields(300, 400);
        root->SetOwnStyle(&style);
        root->SetOpenFlag(true);
        list = new KFileListBox(root.get(), KString("files"), true, true);
        list->SetSizeFields(300, 400);
        root->LayoutTree();
        filters.Add(new KFileFilter(KString("Audio"), KString("wav;aiff")));
    }
    ~Scene()
    {
        root.reset();
        KSetControlServices(nullptr);
    }
    void Fill() { list->SetDirectory(KFileNameFromSystem(TheFolder().path), &filters); }

    KPlainStyle style;
    StyleServices services;
    std::unique_ptr<KControl> root;
    KFileListBox* list = nullptr;
    KFileFilterList filters;
};

size_t PlainReading()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TheFolder().path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names.size();
}

void FillList(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        scene.Fill();
        benchmark::DoNotOptimize(scene.list->GetItemCount());
    }
}

void ReadPlain(benchmark::State& state)
{
    TheFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainReading());
}

void Ratio(benchmark::State& state)
{
    Scene scene;
    using Clock = std::chrono::steady_clock;
    double listTime = 0, plainTime = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        scene.Fill();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PlainReading());
        const auto t2 = Clock::now();
        listTime += std::chrono::duration<double>(t1 - t0).count();
        plainTime += std::chrono::duration<double>(t2 - t1).count();
    }
    if (plainTime > 0)
        state.counters["list_per_plain"] = listTime / plainTime;
}
}  // namespace

BENCHMARK(FillList)->Name("FileListFill100k")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPlain)->Name("PlainReadAndSort100k")->Unit(benchmark::kMillisecond);
BENCHMARK(Ratio)->Name("FileListFillRatio")->Unit(benchmark::kMillisecond);
