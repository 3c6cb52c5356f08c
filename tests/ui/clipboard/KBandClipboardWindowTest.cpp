// The band windows' clipboard managers on real windows in memory, driven by clicks on their caption
// buttons: a band copied in one window and pasted in another, what a paste does with a clipboard
// that holds nothing usable, what a copy leaves on the clipboard, and outside "EqBand" data of every
// kind, which is clamped into range or changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/KTestText.h"
#include "common/KTestWidgetWindow.h"
#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "equalizer/KEqualizerBandClipboard.h"
#include "io/KClipboard.h"
#include "platform/os/KOSClipboard.h"
#include "ui/clipboard/KBandClipboardTestSupport.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KPanel.h"
#include "ui/window/style/KStyleNames.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{
using KTestText::U8;
using Band = KEqualizerBand;
using KBandClipboardTest::Fields;
using KBandClipboardTest::Unusual;

// SetUp gives this height to the window and the panel caption texture alike, for the caption bar
// and for its image.
constexpr int32_t CaptionHeight = 20;

// The equalizer's side of a paste: what its change handler reaches.
struct CountingEqualizer : KEqualizerBase
{
    // A paste replaces the band as a whole, so the report has to span every parameter, from 0 to
    // BandParameterCount - 1. A narrower range fails the test from inside the change handler.
    void SendBandParameters(int32_t band, int32_t first, int32_t last) override
    {
        sent.push_back(band);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, BandParameterCount - 1);
    }
    // Only counts, without calling the base class, so no filters are designed in these tests and
    // one paste can be checked to ask for exactly one redesign.
    void UpdateGlobalFilters() override { ++filterUpdates; }
    void RefreshBand(int32_t band) override { refreshed.push_back(band); }

    // Nothing clears these records during a test. Each TEST_F gets a fresh fixture and so a fresh
    // equalizer, which lets a test compare the whole history, such as sent being exactly {5}.
    std::vector<int32_t> sent;
    std::vector<int32_t> refreshed;
    int filterUpdates = 0;
};

// A band settings window that counts how often it is laid out.
class BandWindow : public KWindow
{
public:
    BandWindow() : KWindow(nullptr, KString("band"), KString("Band"), 0) {}
    void Layout() override
    {
        // Counts calls of Layout, not requests for one. A single UpdateLayout may come to several
        // calls, so a test first measures what one request costs and compares against that.
        ++layouts;
        KWindow::Layout();
    }
    int layouts = 0;
};

// Keeps the sender of every change event in order of arrival. The pointers are only counted and
// compared for identity, never followed.
struct ChangeLog : KEventTarget
{
    void On(KOnNotifyParams* params) { senders.push_back(params->sender); }
    std::vector<KObject*> senders;
};

// Stands behind another event in the queue: whether runs has gone up tells if the queue got past
// the event in front.
struct Marker : KEventTarget
{
    void On(KOnNotifyParams*) { ++runs; }
    int runs = 0;
};

// True when every field lies in its range (clamping changes nothing) and is a number.
bool InRange(const Band& b)
{
    // Clamping works on a copy, and the two are compared as text. That text would read "nan" on
    // both sides if Clamp let such a value through, so the comparison alone would pass it; the
    // isfinite checks are what catch it. Since std::to_string prints six decimals, a correction
    // smaller than that goes unnoticed.
    Band clamped = b;
    clamped.Clamp();
    return Fields(clamped) == Fields(b) && std::isfinite(b.logFrequency) && std::isfinite(b.gainDb) &&
           std::isfinite(b.q) && std::isfinite(b.harmonicsDepth) && std::isfinite(b.harmonicsSemitones);
}

std::string BytesOf(uint32_t format)
{
    // The answer "(none)" means the clipboard has no such format. A format that is present with no
    // bytes gives an empty string instead, so the two can be told apart.
    std::vector<uint8_t> bytes;
    if (!KOS::Clipboard().Get(format, bytes).Ok())
        return "(none)";
    return std::string(bytes.begin(), bytes.end());
}

void PutBytes(const char* formatName, const std::string& bytes)
{
    // Registering the same name gives the same format number the manager uses, so bytes put here
    // under "EqBand" are what a paste finds. The length is passed explicitly, so zero bytes inside
    // the data do not cut it short.
    KClipboardPutData(KRegisterClipboardFormat(KString(formatName)),
                      KByteBufferRef::Copy(bytes.data(), int32_t(bytes.size())));
}

class BandClipboardWindows : public KTestWidgets::Fixture
{
protected:
    // One band window: its manager over a band of the equalizer, its caption bar with the buttons.
    struct Shown
    {
        // A plain pointer, set at the end of Open. The window itself is handed to windowsMade as
        // soon as it is created.
        BandWindow* window = nullptr;
        std::unique_ptr<KEqualizerBandClipboard> clipboard;
        ChangeLog changes;
    };

    void SetUp() override
    {
        // The base fixture comes first; Open and the click helpers rely on the system and headless
        // members it provides.
        Fixture::SetUp();
        for (KTexturedStyle::WindowTexture* group : {&textured.window, &textured.panel})
        {
            KTexturedStyle::CaptionTexture& caption = group->Caption(KCaptionTypeNormal);
            caption.captionheight = CaptionHeight;
            caption.captionimageheight = CaptionHeight;
        }
        // Every test starts from a clipboard of its own that holds nothing.
        clipboard = std::make_unique<KOS::InProcessClipboard>();
        // The backend is global to the process and is passed as a plain pointer, so the earlier
        // one is kept for TearDown to put back.
        previousClipboard = KOS::SetClipboardBackend(clipboard.get());
    }
    void TearDown() override
    {
        // The style lets go of each window before the base fixture is torn down. The managers go
        // after that, and the backend is switched back last, while the clipboard member it points
        // to is still alive; that member dies only with the fixture object.
        for (auto& s : shown)
            textured.ReleaseControl(s->window);
        Fixture::TearDown();
        shown.clear();
        KOS::SetClipboardBackend(previousClipboard);
    }
    // A new clipboard that holds nothing at all.
    void EmptyClipboard()
    {
        // The new backend is installed before the move assignment destroys the old one, so the
        // global pointer never refers to a deleted clipboard. The backend returned by the switch
        // is ignored on purpose: previousClipboard must go on naming the one from before the test.
        auto fresh = std::make_unique<KOS::InProcessClipboard>();
        KOS::SetClipboardBackend(fresh.get());
        clipboard = std::move(fresh);
    }

    // The returned reference stays valid when more windows are opened, because shown holds
    // pointers: growing the vector moves the pointers, not the Shown objects.
    Shown& Open(int32_t band, int32_t x)
    {
        auto s = std::make_unique<Shown>();
        auto* window = new BandWindow();
        windowsMade.emplace_back(window);
        window->SetAutoSaveStateFlag(false);
        window->SetMoveToScreenCentreFlag(false);
        window->SetFixedRootSizeFlag(true);
        window->SetSizeFields(200, 80);
        // The right and bottom edges are inclusive, in line with the 200 by 80 size above: x = 300
        // covers columns 300 to 499. Windows opened at 0 and 300 therefore do not overlap, and a
        // click reaches the one it is meant for.
        system->SetBounds(window, KRect{x, 0, x + 199, 79});
        window->SetCaptionType(KCaptionTypeNormal);
        s->clipboard = std::make_unique<KEqualizerBandClipboard>(equalizer, band);
        s->clipboard->AddCaptionButtons(window);
        // The handler is bound to the address of changes. Shown lives on the heap, so that address
        // stays the same when s is moved into the list below.
        s->clipboard->GetManager().OnChange().AddHandler(&s->changes, &ChangeLog::On);
        window->OpenWindow();
        system->Activate(window);
        Pump();
        textured.UpdateInversion(window);
        s->window = window;
        shown.push_back(std::move(s));
        return *shown.back();
    }

    KPanel* CaptionPanel(KControl* window)
    {
        // The style keeps its caption data as a tag on the window. Without that tag the result is
        // null, which CaptionButton passes on as "no such button".
        auto* instance =
            window->GetTags().FindAs<KTexturedStyle::ControlCaptionInstance>(KMakeControlTag('C', 'C', 'D', 'E'));
        return instance != nullptr ? instance->panel : nullptr;
    }
    KControl* CaptionButton(KControl* window, const char* name)
    {
        KPanel* panel = CaptionPanel(window);
        if (panel == nullptr)
            return nullptr;
        // Searches the panel's direct children only and returns the first with this name.
        for (KControl* child : panel->GetChildren())
            if (child->GetId() == name)
                return child;
        return nullptr;
    }
    // The centre of a caption button in screen coordinates.
    KWin::Point Centre(KControl* window, const char* name)
    {
        KControl* b = CaptionButton(window, name);
        // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void. A
        // missing button is recorded as a failure and the click then goes to the screen's origin.
        EXPECT_NE(b, nullptr) << name;
        if (b == nullptr)
            return KWin::Point{0, 0};
        KPanel* panel = CaptionPanel(window);
        // Button positions are relative to the caption panel, and the panel's to the window, so
        // both are added before the conversion to screen coordinates. With the panel at x 2 and a
        // button at x 150 that is 16 wide, the client x is 2 + 150 + 8 = 160.
        return headless->ClientToScreen(
            system->GetHandle(window),
            KWin::Point{panel->GetPositionX() + b->GetPositionX() + b->GetEffectiveWidth() / 2,
                        panel->GetPositionY() + b->GetPositionY() + b->GetEffectiveHeight() / 2});
    }
    // A left click on the caption button, then the messages and the posted events.
    void ClickCaption(Shown& s, const char* name)
    {
        // Press and release are pumped separately, so the window has dealt with the press before
        // the release arrives. An exception from a paste does not come out of here; callers judge
        // the outcome by the band, the change log and the counters.
        headless->MouseMove(Centre(s.window, name));
        headless->MouseButton(KTestWidgets::Left, true);
        Pump();
        headless->MouseButton(KTestWidgets::Left, false);
        Pump();
    }

    // One equalizer serves all windows of a test, each manager working on its own band number.
    // That is how a band can travel from one window to another and the effects of both be seen in
    // one place.
    CountingEqualizer equalizer;
    KTexturedStyle textured;
    std::unique_ptr<KOS::InProcessClipboard> clipboard;
    KOS::ClipboardBackend* previousClipboard = nullptr;
    std::vector<std::unique_ptr<Shown>> shown;
};

}  // namespace

TEST_F(BandClipboardWindows, TheCaptionBarShowsCopyAndPasteOnly)
{
    Shown& s = Open(0, 0);
    KEqualizerBandClipboardManager& m = s.clipboard->GetManager();
    // The same name serves as the clipboard format and as the root element of the copied XML, as
    // the later tests check.
    EXPECT_EQ(m.GetName(), KString("EqBand"));
    EXPECT_EQ(m.GetFileTypeName(), KString("Equalizer band"));
    EXPECT_STREQ(m.GetExtensions(), "keqb");
    // Empty load and save titles go together with the missing load and save buttons checked below.
    EXPECT_TRUE(m.GetLoadTitle().IsEmpty());
    EXPECT_TRUE(m.GetSaveTitle().IsEmpty());
    EXPECT_TRUE(m.GetRelayoutAfterReading());
    EXPECT_EQ(m.GetOwner(), s.window);
    EXPECT_EQ(m.GetFormat(), 0u) << "registered at the first copy or paste";
    EXPECT_EQ(m.GetLoadButton(), nullptr);
    EXPECT_EQ(m.GetSaveButton(), nullptr);

    ASSERT_EQ(s.window->GetCaptionButtons().Count(), 2);
    KCaptionButton* copy = s.window->GetCaptionButtons()[0];
    KCaptionButton* paste = s.window->GetCaptionButtons()[1];
    EXPECT_EQ(copy, m.GetCopyButton());
    EXPECT_EQ(paste, m.GetPasteButton());
    EXPECT_EQ(copy->GetName(), KString("copy"));
    EXPECT_EQ(paste->GetName(), KString("paste"));
    EXPECT_EQ(copy->GetContent()->pictureNumber, KStdIconClipboardCopy);
    EXPECT_EQ(paste->GetContent()->pictureNumber, KStdIconClipboardPaste);
    EXPECT_FALSE(copy->Switches());
    EXPECT_FALSE(paste->Switches());
    EXPECT_FALSE(copy->GetFlag(KCaptionButton::FlagLast));
    EXPECT_TRUE(paste->GetFlag(KCaptionButton::FlagLast)) << "the last button made";
    EXPECT_NE(CaptionButton(s.window, "copy"), nullptr);
    EXPECT_NE(CaptionButton(s.window, "paste"), nullptr);
}

TEST_F(BandClipboardWindows, ABandCopiedInOneWindowIsPastedInAnother)
{
    // Source and target must differ in every stored field, or a field that the paste forgets would
    // go unnoticed.
    equalizer.SetBand(2, Unusual());
    // Display state that Fields does not print. It is set away from its defaults so that a paste
    // overwriting the whole structure would show.
    equalizer.EditBand(5, [](Band& b) {
        b.displayGain = 0.25;
        b.highlighted = true;
        b.dragCounter = 3;
    });
    Shown& from = Open(2, 0);
    Shown& to = Open(5, 300);
    // What one layout of the second window counts, as the baseline of "laid out once".
    const int before = to.window->layouts;
    // Measures how many Layout calls one request makes; the paste below must add exactly this
    // many.
    to.window->UpdateLayout();
    const int oneLayout = to.window->layouts - before;
    ASSERT_GT(oneLayout, 0);

    ClickCaption(from, "copy");
    EXPECT_NE(from.clipboard->GetManager().GetFormat(), 0u);
    EXPECT_TRUE(from.changes.senders.empty()) << "a copy posts nothing";
    const std::string data = BytesOf(from.clipboard->GetManager().GetFormat());
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(data.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << data;
    EXPECT_NE(data.find("<EqBand "), std::string::npos) << data;

    const int fromLayouts = from.window->layouts;
    const int toLayouts = to.window->layouts;
    ClickCaption(to, "paste");
    EXPECT_EQ(to.clipboard->GetManager().GetFormat(), from.clipboard->GetManager().GetFormat())
        << "both register the same name";

    const Band pasted = equalizer.GetBand(5);
    EXPECT_EQ(Fields(pasted), Fields(Unusual()));
    EXPECT_EQ(pasted.displayGain, 0.25) << "the graph's display state is no part of a band's copy";
    EXPECT_TRUE(pasted.highlighted);
    EXPECT_EQ(pasted.dragCounter, 3);
    EXPECT_EQ(Fields(equalizer.GetBand(2)), Fields(Unusual())) << "the copied band stays";

    EXPECT_EQ(to.window->layouts - toLayouts, oneLayout) << "laid out again once";
    EXPECT_EQ(from.window->layouts, fromLayouts);
    ASSERT_EQ(to.changes.senders.size(), 1u) << "one change event";
    // The event names the manager's item as its sender, not the manager or the window.
    EXPECT_EQ(to.changes.senders[0], &to.clipboard->GetItem());
    EXPECT_TRUE(from.changes.senders.empty());
    // The change handler reported band 5 and redesigned once.
    EXPECT_EQ(equalizer.sent, std::vector<int32_t>{5});
    // The lists cover the whole test, so a single entry also proves that the copy from band 2
    // reported nothing.
    EXPECT_EQ(equalizer.refreshed, std::vector<int32_t>{5});
    EXPECT_EQ(equalizer.filterUpdates, 1);
}

TEST_F(BandClipboardWindows, AfterACopyTheClipboardHoldsOnlyTheBand)
{
    Shown& s = Open(1, 0);
    KClipboardPutText(KString("text copied before"));
    PutBytes("KelvaneColor", "<KColor Value=\"FF102030\"/>");
    ClickCaption(s, "copy");
    // Read after the click, because the format number is 0 until the first copy or paste registers
    // it.
    const uint32_t format = s.clipboard->GetManager().GetFormat();
    ASSERT_NE(format, 0u);
    EXPECT_EQ(format, KRegisterClipboardFormat(KString("EqBand")));
    // Both earlier entries are gone: a copy replaces the clipboard's contents rather than adding a
    // format to them.
    EXPECT_EQ(BytesOf(KClipboardFormatUnicodeText), "(none)");
    EXPECT_EQ(BytesOf(KRegisterClipboardFormat(KString("KelvaneColor"))), "(none)");
    EXPECT_THROW((void)KClipboardGetText(), KException);
    KXMLItem element;
    ASSERT_TRUE(KClipboardGetXML(format, element));
    EXPECT_EQ(element.GetName(), KString("EqBand"));
}

namespace
{
struct NothingCase
{
    const char* what;
    std::function<void()> fill;
    // The message must begin with this text. An empty string matches any message, for the cases
    // where only the raising matters.
    const char* messageStart;
};
}  // namespace

// A failed paste raises out of the click's handler to whoever runs the event queue: through the
// window procedure it is dropped there without a message, and the events queued behind the click
// stay queued until the queue runs again.
TEST_F(BandClipboardWindows, APasteWithoutUsableDataChangesAndPostsNothing)
{
    // 2 << 20 is 2097152, so the junk attribute alone holds two megabytes of letters. The XML is
    // well formed, so it is the size that gets it refused.
    const std::string big = "<EqBand x=\"3\" junk=\"" + std::string(2 << 20, 'a') + "\"/>";
    // Most cases carry a y of 5, which differs from the band's -7.5, so a paste that wrongly
    // accepted them would show in the fields.
    const NothingCase cases[] = {
        {"an empty clipboard", [] {}, "No data present in clipboard. "},
        {"text only", [] { KClipboardPutText(KString("<EqBand y=\"5\"/>")); }, "No data present in clipboard. "},
        {"another format", [] { PutBytes("KelvaneColor", "<EqBand y=\"5\"/>"); }, "No data present in clipboard. "},
        {"no tag at all", [] { PutBytes("EqBand", std::string(" \r\n\t ")); },
         "The XML does not contain any elements."},
        {"broken XML", [] { PutBytes("EqBand", "<EqBand y=\"5></EqBand>"); }, ""},
        {"a closing tag only", [] { PutBytes("EqBand", "</EqBand>"); }, ""},
        {"megabytes", [&] { PutBytes("EqBand", big); }, "System memory error occured. "},
    };
    equalizer.SetBand(4, Unusual());
    Shown& s = Open(4, 0);
    // The button itself is needed to call Clicked directly. The paste then runs within
    // ProcessEvents called by the test, where its exception can be caught.
    auto* paste = dynamic_cast<KButton*>(CaptionButton(s.window, "paste"));
    ASSERT_NE(paste, nullptr);
    Marker marker;
    KEvent<KOnNotifyParams> behind;
    behind.AddHandler(&marker, &Marker::On);
    for (const NothingCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EmptyClipboard();
        c.fill();
        const int layouts = s.window->layouts;

        // A click as the user makes it.
        ClickCaption(s, "paste");

        // The button's posted click with an event queued behind it.
        const int runs = marker.runs;
        // Clicked only posts the event. The paste runs in ProcessEvents, with the marker's event
        // waiting behind it in the same queue.
        paste->Clicked(1, 1);
        behind.Post(KOnNotifyParams());
        try
        {
            KGetEventProcessor()->ProcessEvents();
            ADD_FAILURE() << "the paste raised nothing";
        }
        catch (const KException& e)
        {
            // The start of the message is compared, not all of it, so details that follow may
            // vary.
            EXPECT_EQ(U8(e.GetMessage()).rfind(c.messageStart, 0), 0u) << U8(e.GetMessage());
        }
        EXPECT_EQ(marker.runs, runs) << "the event behind the click waits";
        // The exception left the second event queued, and this turn delivers it. Each case adds
        // one run, so the marker stands at 7 after the seven cases.
        Pump();
        EXPECT_EQ(marker.runs, runs + 1) << "and runs on the next turn";

        // These checks cover both pastes of the case, the one by mouse and the one posted
        // directly.
        EXPECT_EQ(Fields(equalizer.GetBand(4)), Fields(Unusual()));
        EXPECT_EQ(s.window->layouts, layouts);
        EXPECT_TRUE(s.changes.senders.empty());
        EXPECT_TRUE(equalizer.sent.empty());
        EXPECT_EQ(equalizer.filterUpdates, 0);
    }
    // The window goes on working: a copy and a paste of its own band.
    ClickCaption(s, "copy");
    ClickCaption(s, "paste");
    // Exactly one event in the whole test: the failed pastes posted none, and neither did the
    // copy.
    EXPECT_EQ(s.changes.senders.size(), 1u);
    EXPECT_EQ(Fields(equalizer.GetBand(4)), Fields(Unusual()));
}

namespace
{
struct HostileCase
{
    const char* what;
    // A std::string and not a character pointer, because one case ends in 64 zero bytes that a
    // pointer would lose.
    std::string xml;
};

std::string Repeated(const std::string& piece, int count)
{
    // Repeated("<a>", 100000) gives 300000 characters that open elements and never close one.
    std::string s;
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

std::string ManyAttributes(int count)
{
    // A count of 2 gives <EqBand a0="0" a1="1" y="3"/>. The one known attribute comes last, behind
    // all the unknown ones.
    std::string s = "<EqBand";
    for (int i = 0; i < count; ++i)
        s += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return s + " y=\"3\"/>";
}
}  // namespace

// Data that another program put under "EqBand": whatever it holds, the band ends in range or as it
// was, and nothing is ever not a number.
TEST_F(BandClipboardWindows, OutsideBandDataIsClampedOrChangesNothing)
{
    // No case states whether its paste succeeds. The loop accepts either outcome and only demands
    // that the band fits it.
    const HostileCase cases[] = {
        {"another root name", "<settings x=\"2.5\" y=\"4\" type=\"LowPass\"/>"},
        {"out of range", "<EqBand x=\"99\" y=\"-1e300\" q=\"-5\" Order=\"1000000000000\" Harmonics.Depth=\"7\" "
                         "Harmonics.MaxCount=\"-7\" Harmonics.Semitones=\"1e308\" enabled=\"12\"/>"},
        {"not numbers", "<EqBand x=\"nan\" y=\"inf\" q=\"-inf\" Harmonics.Depth=\"0x10\" Harmonics.Semitones=\"NaN\" "
                        "Harmonics.MaxCount=\"abc\" Order=\"2.5\" type=\"\"/>"},
        {"an unknown type", "<EqBand type=\"Chainsaw\" x=\"3\"/>"},
        {"huge numbers of digits",
         "<EqBand x=\"" + std::string(100000, '9') + "\" y=\"0." + std::string(100000, '1') + "\"/>"},
        {"many attributes", ManyAttributes(20000)},
        {"many harmonics children",
         "<EqBand>" + Repeated("<Harmonics Item0=\"0\" Item3=\"77\" Item99=\"1\"/>", 20000) + "</EqBand>"},
        {"harmonic switches out of range",
         "<EqBand><Harmonics Item0=\"-1\" Item1=\"256\" Item2=\"x\" Item15=\"99999999999\"/></EqBand>"},
        {"deep nesting", Repeated("<a>", 100000)},
        {"an unclosed root", "<EqBand x=\"3.5\" y=\"6\"><Harmonics Item2=\"0\">"},
        {"trailing zeros", "<EqBand x=\"2\"/>" + std::string(64, '\0')},
        {"a root with text", "<EqBand>just words</EqBand>"},
        {"a declaration of another encoding", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><EqBand y=\"-3\"/>"},
        {"binary", std::string("<EqBand \x01\x02\xff\xfe=\"\x80\"/>", 18)},
    };
    Shown& s = Open(3, 0);
    for (const HostileCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from the same band, so the result of the previous paste cannot hide or
        // cause a difference.
        equalizer.SetBand(3, Unusual());
        PutBytes("EqBand", c.xml);
        // The number of change events is how the loop tells a paste that took effect from one that
        // failed, since the click gives no result.
        const size_t changes = s.changes.senders.size();
        ClickCaption(s, "paste");
        const Band after = equalizer.GetBand(3);
        EXPECT_TRUE(InRange(after)) << Fields(after);
        // A paste that failed posted nothing and changed nothing.
        if (s.changes.senders.size() == changes)
        {
            EXPECT_EQ(Fields(after), Fields(Unusual()));
        }
        else
        {
            EXPECT_EQ(s.changes.senders.size(), changes + 1);
        }
    }
    // A paste of data from another root name is taken as a copy.
    PutBytes("EqBand", "<settings x=\"2.5\" y=\"4\" type=\"LowPass\"/>");
    ClickCaption(s, "paste");
    // Exact comparison works here, as 2.5 and 4 have exact binary forms.
    EXPECT_EQ(equalizer.GetBand(3).logFrequency, 2.5);
    EXPECT_EQ(equalizer.GetBand(3).gainDb, 4.0);
    EXPECT_EQ(equalizer.GetBand(3).type, KAudioFilters::LowPass);
    // Values beyond the ranges land on their edges.
    PutBytes("EqBand", "<EqBand x=\"99\" y=\"-1e300\" Harmonics.MaxCount=\"-7\" Order=\"77\"/>");
    ClickCaption(s, "paste");
    const Band edges = equalizer.GetBand(3);
    // 99 ends at the upper frequency limit, -1e300 at the lowest gain, -7 harmonics at 1 and order
    // 77 at the highest order.
    EXPECT_EQ(edges.logFrequency, KLogFrequencyMax);
    EXPECT_EQ(edges.gainDb, -KEqualizerMaxGainDb);
    EXPECT_EQ(edges.harmonicsMaxCount, 1);
    EXPECT_EQ(edges.order, KEqualizerMaxOrder);
}

// Random damage to a real copy: each paste either leaves the band as it was or gives a band in range.
TEST_F(BandClipboardWindows, DamagedCopiesAreClampedOrChangeNothing)
{
    Shown& s = Open(6, 0);
    equalizer.SetBand(6, Unusual());
    ClickCaption(s, "copy");
    // The damage starts from bytes the manager wrote itself, so most of the structure is right and
    // the edits reach deeper into the reading than plain noise would.
    const std::string good = BytesOf(s.clipboard->GetManager().GetFormat());
    // The fixed seed makes every run of the same build damage the data in the same way, so a
    // failure can be repeated.
    std::mt19937 rng(20240611);
    // The list contains a zero byte. The index below is therefore taken from sizeof, less one for
    // the terminator; strlen would stop at that zero and never pick it or the byte after it.
    const char alphabet[] = "<>/=\"' \n-+.eE0123456789xyqnaiINF&;#\x00\xff";
    for (int round = 0; round < 400; ++round)
    {
        std::string data = good;
        const int edits = 1 + int(rng() % 8);
        // Erasing may use up the text. The loop must then stop, because the position is a
        // remainder by its size and a size of 0 would divide by zero.
        for (int e = 0; e < edits && !data.empty(); ++e)
        {
            const size_t at = rng() % data.size();
            switch (rng() % 3)
            {
            case 0: data[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
            // Removes 1 to 6 bytes; near the end, erase takes only what is left.
            case 1: data.erase(at, 1 + rng() % 6); break;
            // Inserts one random character 1 to 4 times in a row.
            default: data.insert(at, 1 + rng() % 4, alphabet[rng() % (sizeof alphabet - 1)]); break;
            }
        }
        equalizer.SetBand(6, Unusual());
        PutBytes("EqBand", data);
        const size_t changes = s.changes.senders.size();
        ClickCaption(s, "paste");
        if (s.changes.senders.size() == changes)
        {
            EXPECT_EQ(Fields(equalizer.GetBand(6)), Fields(Unusual())) << data;
        }
        // Checked for both outcomes. The text of a failing round is printed so that it can be
        // turned into a case of its own.
        EXPECT_TRUE(InRange(equalizer.GetBand(6))) << data;
    }
}
