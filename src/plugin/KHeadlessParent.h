#pragma once
// A host's parent "window" in memory: hosts without a display (test hosts, renderers) hand the
// editor this record instead of a window id, and the editor hands each finished picture back
// through its callback. The layout is plain C with natural alignment, shared with such hosts.
//
// The offer, per interface:
// - VST3: the view answers kResultTrue to isPlatformTypeSupported(KHeadlessPlatformType) and is
//   attached with (record, KHeadlessPlatformType).
// - VST 2.4: the host announces the record with effVendorSpecific (index KHeadlessVendorIndex,
//   value 0, ptr record); an effect that answers 1 takes the ptr of the next effEditOpen that
//   equals it as the record instead of a window id.
// The record stays valid until removed / effEditClose returns.
//
// From version 2 on the record carries an input entry: the editor fills it in when it attaches
// (and clears it when it detaches), and the host hands pointer and key input through it in the
// editor's client coordinates. The input is queued and handled when the host next pumps the
// editor (effEditIdle, the run loop), as the window system's own input would be. A record of
// version 1 is still taken; it gets pictures only.
//
// From version 3 on the record also reaches the windows the editor opens (menus, settings and
// message windows): the editor fills in a windows entry beside the input entry, with which the
// host lists the shown top-level windows, copies a window's last picture and hands a window
// input of the same kind as the editor's. A host without a display sees and drives those windows
// only through it. Records of versions 1 and 2 are still taken.
//
// From version 4 on the host may hand the library a modal-round callback. A window the library
// runs modally (a name prompt, a progress or message window) runs its loop inside the host's call
// (effEditIdle, a click handled during the pump, the run loop's timer), so the host gets its thread
// back only when the window closes. While such a loop runs, the library calls the callback on the
// user-interface thread in each round of the loop: after the messages queued then were handled and
// before the loop waits, and at least every 10 ms while it waits, whether or not anything changed;
// a job that works in the host's call and pumps between its steps (a progress window's) gives a
// round at each of its pumps. Inside the callback the host may use the windows entry (list, copy
// pictures, queue input: the loop hands the input on in its next round) and may close the editor
// (effEditClose, IPlugView::removed): every loop that holds the host's call then ends (a modal
// window as its close request would end it, a job as its Cancel would), the record is never
// called or written again, and the host's call returns once they have. The host must not pump the
// editor (effEditIdle, the run loop) from inside the callback: the loop is doing that. Every
// attached record that has a callback is called in each round, in the order the editors were
// attached, whichever editor's window runs the loop; the callback is never called from within
// itself (a loop that input handed on from a round starts has rounds of its own, but no callback
// runs while one runs). A record attached with a callback also tells the library that its host
// answers the windows: a library without a display then shows its message and question windows
// (otherwise it writes their texts to standard error and takes the default answer). That is read
// when the record is attached: a callback filled in later gets its rounds, but the library goes
// on taking the default answers until an editor is attached with one. The host fills
// in the entry (the library only reads it); records of versions 1 to 3 are still taken and get no
// rounds.
#include <cstdint>

inline constexpr const char* KHeadlessPlatformType = "KHeadlessParent";
inline constexpr int32_t KHeadlessParentMagic = 0x4B48646C;  // 'KHdl'
inline constexpr int32_t KHeadlessVendorIndex = KHeadlessParentMagic;
inline constexpr int32_t KHeadlessParentVersion = 4;
inline constexpr int32_t KHeadlessParentOldestVersion = 1;

struct KHeadlessParentRecord;
// pixels: 0xAARRGGBB words (blue, green, red, alpha in memory), top row first, strideBytes apart.
using KHeadlessPresentProc = void (*)(KHeadlessParentRecord* parent, const uint32_t* pixels, int32_t width,
                                      int32_t height, int32_t strideBytes);

struct KHeadlessParentRecord
{
    int32_t magic;    // KHeadlessParentMagic
    int32_t version;  // KHeadlessParentVersion
    void* host;       // the host's own pointer
    KHeadlessPresentProc present;
};
static_assert(sizeof(KHeadlessParentRecord) == 24);

// ---- version 2: input from the host

enum KHeadlessInputKind : int32_t
{
    KHeadlessMouseMove = 1,
    KHeadlessMouseDown = 2,
    KHeadlessMouseUp = 3,
    // value: the wheel delta, 120 a notch, positive away from the user.
    KHeadlessMouseWheel = 4,
    // value: a Windows virtual-key code.
    KHeadlessKeyDown = 5,
    KHeadlessKeyUp = 6,
    // value: one UTF-16 unit of typed text.
    KHeadlessCharacter = 7,
};

// Modifier bits of an input event.
enum KHeadlessModifier : int32_t
{
    KHeadlessShift = 1,
    KHeadlessControl = 2,
    KHeadlessAlt = 4,
};

struct KHeadlessInputEvent
{
    int32_t kind;  // KHeadlessInputKind
    int32_t x;     // client coordinates of the editor (pointer kinds)
    int32_t y;
    int32_t button;     // 0 left, 1 right, 2 middle (down and up)
    int32_t modifiers;  // KHeadlessModifier bits held
    int32_t value;      // wheel delta, key code or character
};
static_assert(sizeof(KHeadlessInputEvent) == 24);

// [user-interface] Queues one event for the editor; 1 when taken, 0 when refused (an unknown kind,
// a button outside 0..2, an editor that went).
using KHeadlessInputProc = int32_t (*)(void* context, const KHeadlessInputEvent* event);

// A record of version 2 or later: the common part, then the input entry. The host sets both entry
// fields to null; the editor fills them in while it is attached.
struct KHeadlessParentRecord2
{
    KHeadlessParentRecord base;
    KHeadlessInputProc input;
    void* inputContext;
};
static_assert(sizeof(KHeadlessParentRecord2) == 40);

// ---- version 3: the editor's other windows

// One shown top-level window. Texts are UTF-8, cut at a character boundary to fit, NUL-ended.
struct KHeadlessWindowInfo
{
    int32_t id;     // names the window to the other entries while it lives (never 0)
    int32_t width;  // its size with any frame it draws, which its pictures and input share
    int32_t height;
    int32_t reserved;   // 0
    char name[64];      // the window's id name, e.g. "MIDISettings"
    char caption[256];  // its caption ("" for none)
};
static_assert(sizeof(KHeadlessWindowInfo) == 336);

// [user-interface] The number of shown top-level windows (bottom to top when the library keeps
// them in memory, in its window manager's order on a display); the first
// min(count, capacity) of them are written to `windows` (which may be null when capacity is 0).
// The editor's own window (the one the record shows) is not among them.
using KHeadlessWindowListProc = int32_t (*)(void* context, KHeadlessWindowInfo* windows, int32_t capacity);
// [user-interface] Copies the window's last picture (0xAARRGGBB words as for present, top row first,
// no row padding, opaque) when `capacity` words hold it. Answers 1 when copied, 0 for no such
// window, -1 when the capacity is too small or nothing was painted yet (size 0 x 0); width and
// height (either may be null) get the picture's size whenever the window exists.
using KHeadlessWindowPictureProc = int32_t (*)(void* context, int32_t id, uint32_t* pixels, int32_t capacity,
                                               int32_t* width, int32_t* height);
// [user-interface] Queues one event for the window, in its client coordinates, as the editor's
// input entry queues the editor's: the window gets it at the next pump as its own input, whatever
// lies above it. 1 when taken, 0 when refused (no such window, an unknown kind, a button outside
// 0..2, a key code outside 1..255, a character beyond one UTF-16 unit).
using KHeadlessWindowInputProc = int32_t (*)(void* context, int32_t id, const KHeadlessInputEvent* event);

// A record of version 3 or later: version 2's, then the windows entry. The host sets its fields to
// null; the editor fills them in while it is attached (and clears them when it detaches). The
// entry serves the windows whether the library keeps them in memory or shows them on a display.
struct KHeadlessParentRecord3
{
    KHeadlessParentRecord2 base;
    KHeadlessWindowListProc windows;
    KHeadlessWindowPictureProc windowPicture;
    KHeadlessWindowInputProc windowInput;
    void* windowsContext;
};
static_assert(sizeof(KHeadlessParentRecord3) == 72);

// ---- version 4: the rounds of the library's modal loops

// [user-interface] One round of a modal loop the library runs (see above); context is the
// record's modalContext.
using KHeadlessModalRoundProc = void (*)(KHeadlessParentRecord* parent, void* context);

// A record of version 4 or later: version 3's, then the modal-round entry, which the host fills in
// (either field may be null; a null callback gets no rounds) and the library only reads.
struct KHeadlessParentRecord4
{
    KHeadlessParentRecord3 base;
    KHeadlessModalRoundProc modalRound;
    void* modalContext;
};
static_assert(sizeof(KHeadlessParentRecord4) == 88);

// The record behind a host's pointer when it is one of a version this library takes with a
// callback; null for anything else.
inline KHeadlessParentRecord* KAsHeadlessParent(void* pointer)
{
    auto* record = static_cast<KHeadlessParentRecord*>(pointer);
    if (record == nullptr || record->magic != KHeadlessParentMagic || record->version < KHeadlessParentOldestVersion ||
        record->version > KHeadlessParentVersion || record->present == nullptr)
        return nullptr;
    return record;
}

// The input entry of a record that has one (version 2 or later); null for a version 1 record,
// whose memory ends before it.
inline KHeadlessParentRecord2* KHeadlessInputOf(KHeadlessParentRecord* record)
{
    if (record == nullptr || record->version < 2)
        return nullptr;
    return reinterpret_cast<KHeadlessParentRecord2*>(record);
}

// The windows entry of a record that has one (version 3 or later); null for older records.
inline KHeadlessParentRecord3* KHeadlessWindowsOf(KHeadlessParentRecord* record)
{
    if (record == nullptr || record->version < 3)
        return nullptr;
    return reinterpret_cast<KHeadlessParentRecord3*>(record);
}

// The modal-round entry of a record that has one (version 4 or later); null for older records.
inline KHeadlessParentRecord4* KHeadlessModalOf(KHeadlessParentRecord* record)
{
    if (record == nullptr || record->version < 4)
        return nullptr;
    return reinterpret_cast<KHeadlessParentRecord4*>(record);
}
