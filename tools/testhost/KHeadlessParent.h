#pragma once
// A parent "window" in memory, which the host offers in place of an X11 window id when it runs
// without a display, so that an editor can be opened and its picture read back.
//
// The offer, per interface:
// - VST3: a view that answers kResultTrue to isPlatformTypeSupported(kHeadlessPlatformType) gets
//   attached(record pointer, kHeadlessPlatformType).
// - VST 2.4: the host announces the record with effVendorSpecific(index kHeadlessVendorIndex,
//   value 0, ptr record); an effect that answers 1 takes the ptr of the next effEditOpen as that
//   record instead of a window id.
// The editor draws as usual and hands every finished picture to `present` on the user-interface thread (from
// attached/effEditOpen, effEditIdle or a run-loop timer); the host keeps a copy of the last one. The
// record stays valid until removed/effEditClose returns. Layout: plain C, natural alignment.
// While a window of the editor runs modally, the editor calls the record's modal-round callback in
// each round of its loop; the host runs what setModalRound gave it there.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "plugin/KHeadlessParent.h"

namespace KTestHost
{

// The library's declaration of the record is the one both sides use.
constexpr const char* kHeadlessPlatformType = KHeadlessPlatformType;
constexpr int32_t kHeadlessParentMagic = KHeadlessParentMagic;
constexpr int32_t kHeadlessVendorIndex = KHeadlessVendorIndex;
constexpr int32_t kHeadlessParentVersion = KHeadlessParentVersion;
using KHeadlessParentRecord = ::KHeadlessParentRecord;
using KHeadlessPresentProc = ::KHeadlessPresentProc;
using KHeadlessInputEvent = ::KHeadlessInputEvent;

// One shown top-level window of the editor's window system, as the record lists it.
struct HeadlessWindow
{
    int32_t id = 0;
    std::string name;     // its id name, e.g. "MIDISettings"
    std::string caption;  // UTF-8
    int32_t width = 0;
    int32_t height = 0;
};

// A window's last picture: width x height 0xAARRGGBB words, top row first; empty when the
// window went.
struct HeadlessPicture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    bool empty() const { return pixels.empty(); }
};

// The host's side: owns the record and the last picture. Everything is for the thread that
// pumps the editor (its user-interface thread).
class HeadlessParent
{
public:
    HeadlessParent();
    HeadlessParent(const HeadlessParent&) = delete;
    HeadlessParent& operator=(const HeadlessParent&) = delete;

    KHeadlessParentRecord* record() { return &rec.base.base.base; }
    // Whether the editor filled in the record's input entry (it does while attached).
    bool hasInput() const { return rec.base.base.input != nullptr; }
    // Hands one event to the editor through the entry; false without an entry or when the editor
    // refused it.
    bool sendInput(const KHeadlessInputEvent& event)
    {
        return rec.base.base.input != nullptr && rec.base.base.input(rec.base.base.inputContext, &event) != 0;
    }
    // Whether the editor filled in the record's windows entry (it does while attached).
    bool hasWindows() const { return rec.base.windows != nullptr; }
    // The shown top-level windows the editor opened, bottom to top (none without the entry).
    std::vector<HeadlessWindow> windows() const;
    // The window's last picture; empty when there is no such window.
    HeadlessPicture windowPicture(int32_t id) const;
    // Hands one event to the window, in its client coordinates; false without the entry or when
    // the editor refused it (no such window, a bad event).
    bool sendWindowInput(int32_t id, const KHeadlessInputEvent& event) const
    {
        return rec.base.windowInput != nullptr && rec.base.windowInput(rec.base.windowsContext, id, &event) != 0;
    }
    // What runs in each round of a modal loop the editor runs (inside the host's call that started
    // it). It may use the windows entry and close the editor, but must not pump it. The record
    // carries the callback only while a function is set: an editor attached without one takes the
    // host for one that answers no modal window (it shows none without a display).
    void setModalRound(std::function<void()> round)
    {
        modalRound = std::move(round);
        rec.modalRound = modalRound ? &HeadlessParent::ModalRound : nullptr;
    }
    // The rounds the editor called, and the threads it called them on.
    int modalRoundCount() const { return rounds; }
    const std::set<std::thread::id>& modalRoundThreads() const { return roundThreads; }
    // A round runs now (the callback is never called from within itself).
    bool inModalRound() const { return inRound; }
    // Rounds that came while one ran: the library promises none.
    int nestedModalRounds() const { return nested; }
    bool hasPicture() const { return presents > 0; }
    int presentCount() const { return presents; }
    int32_t width() const { return w; }
    int32_t height() const { return h; }
    const std::vector<uint32_t>& pixels() const { return picture; }
    // The threads the pictures were presented on (the editor draws on its user-interface thread).
    const std::set<std::thread::id>& presentThreads() const { return threads; }

private:
    static void Present(KHeadlessParentRecord* parent, const uint32_t* pixels, int32_t width, int32_t height,
                        int32_t strideBytes);
    static void ModalRound(KHeadlessParentRecord* parent, void* context);
    ::KHeadlessParentRecord4 rec;
    std::function<void()> modalRound;
    int rounds = 0;
    int nested = 0;
    bool inRound = false;
    std::set<std::thread::id> roundThreads;
    std::vector<uint32_t> picture;
    int32_t w = 0;
    int32_t h = 0;
    int presents = 0;
    std::set<std::thread::id> threads;
};

}  // namespace KTestHost
