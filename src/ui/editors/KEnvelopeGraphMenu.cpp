// The envelope menu: built for one opening of the graph's right-button gesture, run modally, gone.
#include "ui/editors/KEnvelopeGraphMenu.h"

#include <algorithm>
#include <cmath>

#include "core/KEnvelope.h"
#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KLock.h"
#include "core/KSharedRandom.h"
#include "dsp/KEnvelopeComputer.h"
#include "dsp/KEnvelopeItems.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KSelector.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"
#include "ui/window/KWindowSystem.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{
constexpr int32_t IconInsert = 32;
constexpr int32_t IconCommand = 38;
constexpr int32_t IconClear = 5;
constexpr int32_t IconUnticked = 47;
constexpr int32_t IconTicked = 48;
// A point with either bit set survives the clear command in ExecuteMenu.
constexpr uint32_t FixedMask = KEnvelopePoint::FlagEndPoint | KEnvelopePoint::FlagFixedY;
// This bit and the next belong to KEnvelopePoint::flags and are written through SetPointFlag.
constexpr uint32_t LockSidesFlag = 0x04;
constexpr uint32_t ProportionalFlag = 0x08;
constexpr int32_t StairsType = 7;

KString T(const char* text) { return KTranslate(KString::FromUTF8(text)); }

// Each control docks in its own top row, so the rows stack in the order they are made.
template <class C>
C* Stack(KControl* owner, C* control)
{
    (new KLayoutTop(owner))->AttachControl(control);
    // Returned with its concrete type, so that creating, docking and storing a control fit in one
    // expression.
    return control;
}

KCheckBoxWithInfo* MakeBox(KControl* owner, const char* id, const char* title, const char* info, bool on)
{
    // The id is used as written while title and info are translated, so the control's name does
    // not vary with the language.
    return Stack(owner, new KCheckBoxWithInfo(owner, KString::FromUTF8(id), T(title), T(info), on ? 1 : 0));
}

KButtonWithInfo* MakeCommand(KControl* owner, const char* id, const char* title, const char* info, int32_t icon)
{
    return Stack(owner, new KButtonWithInfo(owner, KString::FromUTF8(id), T(title), T(info), icon));
}

// A box that was not created counts as unticked.
bool Ticked(KCheckBoxWithInfo* box) { return box != nullptr && box->GetState() == KCheckBoxStateOn; }

bool HasGridLines(const KSortedDoubles& values) { return values.Count() > 0; }

// The type pictures: a curve over 42 x 42 pixels inside a 3-pixel margin, y growing downwards.
constexpr int32_t IconMargin = 3;
constexpr int32_t IconArea = 42;
constexpr int32_t LastMarkedType = 4;  // types 0, 1, 2 and 4 mark their middle vertex
constexpr int32_t BezierType = 3;
constexpr int32_t PulsesType = 8;
constexpr double IconCurvature = 0.9;
constexpr double IconPeriodCurvature = 0.2;  // three teeth, triangles or waves
constexpr double BezierControlX = 1.0;
constexpr double BezierControlY = 0.2;
constexpr int32_t DiscRadius = 2;
constexpr uint32_t NoIconColour = 0xFF000000u;  // without a style: opaque black
// Build indexes typeIcons with every type number, so the two counts must agree or the loop would
// leave the array.
static_assert(KEnvelopeGraphMenu::TypeIconCount == KEnvelopeComputer::PointTypeCount);

// t = 0 lands on 3 and t = 1 on 45. IconY is mirrored: a value of 0 lands on 45, the bottom, and 1
// on 3.
double IconX(double t) { return IconMargin + IconArea * t; }
double IconY(double f) { return IconMargin + IconArea - IconArea * f; }
// Rounds halves up, so 13.5 becomes 14.
int32_t IconPixel(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// The sample curve of a curved or repeating type over t in 0..1, from the envelope computer's
// segment of that type between (0, 0) and (1, 1); null for the types drawn with straight lines.
std::unique_ptr<KEnvelopeComputer::Item> IconSegment(int32_t type)
{
    using C = KEnvelopeComputer;
    switch (type)
    {
    case 2: return std::make_unique<C::ItemExponencial>(0.0, 0.0, 1.0, 1.0, IconCurvature);
    case 3: return std::make_unique<C::ItemBezier>(0.0, 0.0, BezierControlX, BezierControlY, 1.0, 1.0);
    case 4: return std::make_unique<C::ItemDouble>(0.0, 0.0, 1.0, 1.0, IconCurvature);
    case 5:
    case 6: return std::make_unique<C::ItemCubic>(0.0, 0.0, 0.0, 1.0, 1.0, 0.0);  // flat at both ends
    case 9: return std::make_unique<C::ItemSaw>(0.0, 0.0, 1.0, 1.0, IconPeriodCurvature);
    case 10: return std::make_unique<C::ItemTriangles>(0.0, 0.0, 1.0, 1.0, IconPeriodCurvature);
    case 11: return std::make_unique<C::ItemSines>(0.0, 0.0, 1.0, 1.0, IconPeriodCurvature);
    // Types 0 and 1 end here too; IconCurve computes them from t alone.
    default: return nullptr;
    }
}

double IconCurve(int32_t type, const KEnvelopeComputer::Item* segment, double t)
{
    switch (type)
    {
    // At t = 0.5 this gives 0.25 and type 1 gives 0.0625, so the higher power hugs the bottom
    // longer.
    case 0: return t * t;
    case 1: return t * t * t * t;
    // Without a segment the picture falls back to the straight diagonal.
    default: return segment != nullptr ? segment->GetValue(t) : t;
    }
}

// Four stairs, or two pulses that start low: corners on whole pixels, drawn with plain lines.
void DrawStraightIcon(KDrawer& drawer, int32_t type, KColor colour)
{
    // Four equal columns end at 13.5, 24, 34.5 and 45, rounded to 14, 24, 35 and 45.
    const int32_t periods = 4;
    KPoint at{IconMargin, IconMargin + IconArea};
    drawer.MoveTo(at);
    for (int32_t i = 0; i < periods; ++i)
    {
        const int32_t x = IconPixel(IconX(double(i + 1) / periods));
        // Stairs climb 0.25, 0.5, 0.75, 1; pulses alternate 1, 0, 1, 0. This is the level reached
        // after the column, not the one drawn across it.
        const double level = type == StairsType ? double(i + 1) / periods : double(i % 2 == 0 ? 1 : 0);
        at = KPoint{x, at.y};
        drawer.LineTo(at, colour, KColorOp::Overlay);
        // Stairs finish with a rise to the top. Pulses leave out the fourth vertical, so their
        // line ends at the right edge on the high level.
        if (type == StairsType || i + 1 < periods)
        {
            at = KPoint{x, IconPixel(IconY(level))};
            drawer.LineTo(at, colour, KColorOp::Overlay);
        }
    }
}
}  // namespace

void KEnvelopeGraphMenu::DrawTypeIcon(KBitmap& icon, int32_t type, uint32_t colour)
{
    KDrawerToKBitmap drawer(&icon);
    // Clears the whole bitmap first; a type outside the known range leaves the icon in that state.
    drawer.FillRectangle(KRect{0, 0, icon.GetWidth() - 1, icon.GetHeight() - 1}, 0u, KColorOp::Copy);
    if (type == StairsType || type == PulsesType)
        DrawStraightIcon(drawer, type, colour);
    else if (type >= 0 && type < TypeIconCount)
    {
        const std::unique_ptr<KEnvelopeComputer::Item> segment = IconSegment(type);
        KList<KPointF> path;
        // 43 vertices, one for each pixel step from 3 to 45. The even area makes index 21 exactly
        // t = 0.5, the vertex marked below.
        for (int32_t k = 0; k <= IconArea; ++k)
        {
            const double t = double(k) / IconArea;
            path.Add(KPointF{IconX(t), IconY(IconCurve(type, segment.get(), t))});
        }
        drawer.DrawPolylineF(path, colour, KColorOp::Overlay);
        // The Bezier type marks its control point instead: (1.0, 0.2) lies at x 45 and y 36.6,
        // which rounds to 37. Types above 4 get no disc.
        if (type <= LastMarkedType && type != BezierType)
        {
            const KPointF middle = path[IconArea / 2];
            drawer.FillCircle(IconPixel(middle.x), IconPixel(middle.y), DiscRadius, colour, KColorOp::Overlay);
        }
        else if (type == BezierType)
            drawer.FillCircle(IconPixel(IconX(BezierControlX)), IconPixel(IconY(BezierControlY)), DiscRadius, colour,
                              KColorOp::Overlay);
    }
    // Comes after the last drawing call, so that the update covers the finished picture.
    KDrawerToKBitmap::UpdateBitmap(&icon);
}

KBitmap* KEnvelopeGraphMenu::GetTypeIcon(int32_t type) const
{
    // The bitmap stays owned by the menu. The result is null for an unknown type and also when the
    // menu was opened without points, since Build then returns before making the icons.
    return type >= 0 && type < TypeIconCount ? typeIcons[static_cast<size_t>(type)].get() : nullptr;
}

KEnvelopeGraphMenu::StepSequencerRunner& KEnvelopeGraphMenu::StepSequencer()
{
    // One runner shared by all menus, created on first use and empty until someone assigns it;
    // while it is empty, OnStepSequencer stops before touching the points.
    static StepSequencerRunner runner;
    return runner;
}

KEnvelopeGraphMenu::KEnvelopeGraphMenu(KGraphEditor* editor, KEnvelopeGraph* graph, KPoint position,
                                       const std::vector<KEnvelopePoint*>& points, bool noPointHit)
    : KWindowMenu(KString::FromLiteral("EnvelopeMenu")),
      editor(editor),
      envelope(graph->GetEnvelope()),
      graph(graph),
      points(points),
      positionX(position.x),
      positionY(position.y)
{
    // The envelope pointer is read once in the initialiser list, so the menu keeps working on the
    // envelope the graph had when it opened.
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::KEnvelopeGraphMenu"), [&] { Build(noPointHit); });
}

KEnvelopeGraphMenu::~KEnvelopeGraphMenu() = default;

// Reads what it needs in one go under the point lock, then creates the controls without it, so
// that building the window does not hold up other users of the points. Rows appear in the order of
// creation, and moving a block moves its row.
void KEnvelopeGraphMenu::Build(bool noPointHit)
{
    int32_t envelopeCount = 0;
    bool drawingMode = false, snapX = false, snapY = false;
    int32_t firstType = 0;
    uint32_t firstFlags = 0;
    int32_t firstSmoothing = 0;
    {
        KScopedLock hold(graph->GetPointLock());
        if (envelope != nullptr)
        {
            envelopeCount = envelope->Count();
            drawingMode = envelope->drawingMode != 0;
            snapX = envelope->snapToGridX != 0;
            snapY = envelope->snapToGridY != 0;
        }
        for (const KEnvelopePoint* p : points)
            if (p->IsLocked())
                ++lockedCount;
        if (!points.empty())
        {
            // With mixed points the first one decides what the controls show. For types 2 and 7
            // the selector starts at 2, and both points keep their own type until the user picks
            // one.
            firstType = points.front()->type;
            firstFlags = points.front()->flags;
            firstSmoothing = points.front()->smoothingType;
        }
    }
    const int32_t count = int32_t(points.size());
    KString caption;
    // Compared with the whole envelope before the singular case: 5 of 5 reads as all points, 3 of
    // 5 as a number, 1 of 5 as a single point, and the only point of an envelope as all points.
    if (count == envelopeCount)
        caption = T("Properties of all points");
    else if (count != 1)
        caption = KFormatterRef(T("Properties of {0} points")).Arg(KString::Printf("%d", count)).GetText();
    else
        caption = T("Point properties");
    SetCaption(caption, KCaptionTypeNormal);
    SetControlType(KControlTypeWindow);
    buttons.CreateOkCancel(this, false);

    // The box gets its state on creation and its handler afterwards, so showing the current
    // settings does not count as a user's change.
    drawingModeBox = MakeBox(this, "DrawingMode", "Drawing mode",
                             "Drawing mode hides smoothing and curvatures and lets you draw the shape.", drawingMode);
    drawingModeBox->OnNotify().AddHandler(this, &KEnvelopeGraphMenu::OnGlobalChange);
    // Ticked only when all the points are locked: with 2 of 3 locked it starts unticked, and
    // ticking it locks the third as well.
    lockedBox = MakeBox(this, "Locked", "Locked", "Locked points cannot be moved or changed.", lockedCount == count);
    lockedBox->OnNotify().AddHandler(this, &KEnvelopeGraphMenu::OnLockChange);
    const char* snapInfo = "In snap to grid mode most operations are moved to the nearest grid.";
    // The row exists only when the editor has grid lines on this axis; OnGlobalChange tests the
    // pointer for that reason.
    if (editor != nullptr && HasGridLines(editor->GetXGridValues()))
    {
        snapXBox = MakeBox(this, "SnaptogridX", "Snap to grid X", snapInfo, snapX);
        snapXBox->OnNotify().AddHandler(this, &KEnvelopeGraphMenu::OnGlobalChange);
        // A child of the check box, docked at its right edge, so the units button shares the row
        // instead of getting its own.
        unitsXButton = new KButton(snapXBox, KString::FromLiteral("Menu"), KContentDataRef::FromIcon(IconCommand));
        (new KLayoutRight(snapXBox))->AttachControl(unitsXButton);
        unitsXButton->OnButtonClick().AddHandler(this, &KEnvelopeGraphMenu::OnUnitsMenu);
    }
    if (editor != nullptr && HasGridLines(editor->GetYGridValues()))
    {
        snapYBox = MakeBox(this, "SnaptogridY", "Snap to grid Y", snapInfo, snapY);
        snapYBox->OnNotify().AddHandler(this, &KEnvelopeGraphMenu::OnGlobalChange);
        unitsYButton = new KButton(snapYBox, KString::FromLiteral("Menu"), KContentDataRef::FromIcon(IconCommand));
        (new KLayoutRight(snapYBox))->AttachControl(unitsYButton);
        unitsYButton->OnButtonClick().AddHandler(this, &KEnvelopeGraphMenu::OnUnitsMenu);
    }
    if (noPointHit)
    {
        insertButton = MakeCommand(this, "Insert", "Insert point", "Creates a point at mouse position.", IconInsert);
        // The button only ends the modal run with this result; ExecuteMenu inserts the point once
        // the window has closed.
        insertButton->SetModalValue(ResultInsert);
        // Disabled once the envelope holds maxPoints, as counted when the menu opened.
        insertButton->Enable(envelopeCount < graph->maxPoints);
    }
    stepSequencerButton = MakeCommand(this, "StepSequencer", "Step sequencer",
                                      "Generates the envelope from step sequencer.", IconCommand);
    stepSequencerButton->OnButtonClick().AddHandler(this, &KEnvelopeGraphMenu::OnStepSequencer);
    // All rows below act on existing points; with none, the menu ends here and their members stay
    // unset.
    if (points.empty())
        return;
    // Distribution keeps both ends and moves those between, so with two points there would be
    // nothing to do.
    if (count >= 3)
    {
        distributeButton =
            MakeCommand(this, "Distribute", "Distribute points", "Makes all points equally spaced.", IconCommand);
        distributeButton->OnButtonClick().AddHandler(this, &KEnvelopeGraphMenu::OnDistribute);
    }
    randomizeButton = MakeCommand(this, "Randomize", "Randomize", "Modifies Y coordinates slightly.", IconCommand);
    randomizeButton->OnButtonClick().AddHandler(this, &KEnvelopeGraphMenu::OnRandomize);
    clearButton = MakeCommand(this, "Clear", "Clear points", "Deletes all points.", IconClear);
    clearButton->SetModalValue(ResultClear);
    // Offered only while the envelope has more than its minimum: with minPoints 2, three points
    // enable it and two do not.
    clearButton->Enable(envelopeCount > graph->minPoints);

    auto* curvature = Stack(this, new KPanel(this, KString::FromLiteral("Curvature"), true));
    curvature->SetCaption(T("Curvature"), KCaptionTypeNormal);
    typeSelector = Stack(curvature, new KSelector(curvature, KString::FromLiteral("Value")));
    uint32_t iconColour = NoIconColour;
    {
        // The scope gives the style drawer back before the icons are drawn; only the colour is
        // kept.
        KScopedDrawer style(editor);
        if (style.Get() != nullptr)
            iconColour = style->GetControlColor(1);
    }
    for (int type = 0; type < KEnvelopeComputer::PointTypeCount; ++type)
    {
        auto& icon = typeIcons[static_cast<size_t>(type)];
        // typeIcons keeps ownership and the selector's item gets the bare pointer, so a bitmap
        // must not be replaced while its item is shown.
        icon = std::make_unique<KBitmap>(TypeIconSize, TypeIconSize);
        DrawTypeIcon(*icon, type, iconColour);
        KContentDataRef item(KEnvelopeComputer::GetPointTypeName(type), 0);
        KContentData& data = item.Edit();
        data.SetBitmap(icon.get());
        data.picturePosition = KContentData::PictureAbove;  // twelve items side by side stay narrow
        // Items are added in type order because OnCurvatureChange uses the selected index directly
        // as the point type; sorting or skipping entries would assign wrong types.
        typeSelector->AddItem(item);
    }
    // Clamped because a stored type may lie outside the list. Bound before the handler is added,
    // so the initial selection does not overwrite the types of a mixed selection.
    typeSelector->BindValue(std::clamp(firstType, 0, KEnvelopeComputer::PointTypeCount - 1));
    typeSelector->OnNotify().AddHandler(this, &KEnvelopeGraphMenu::OnCurvatureChange);
    clearCurvatureButton = MakeCommand(curvature, "Clear", "Clear curvature",
                                       "Makes the curvature default value, thus straight line.", IconClear);
    clearCurvatureButton->OnButtonClick().AddHandler(this, &KEnvelopeGraphMenu::OnClearCurvature);

    auto* smoothing = Stack(this, new KPanel(this, KString::FromLiteral("Smoothing"), true));
    smoothing->SetCaption(T("Smoothing"), KCaptionTypeNormal);
    lockSidesBox =
        MakeBox(smoothing, "LockSides", "Lock sides", "If enabled smoothing factor will be equal on both sides.",
                (firstFlags & LockSidesFlag) != 0);
    lockSidesBox->OnNotify().AddHandler(this, &KEnvelopeGraphMenu::OnLockSidesChange);
    proportionalBox = MakeBox(smoothing, "Proportional", "Proportional",
                              "If enabled the smoothing area size will be defined by the smaller side.",
                              (firstFlags & ProportionalFlag) != 0);
    proportionalBox->OnNotify().AddHandler(this, &KEnvelopeGraphMenu::OnProportionalChange);
    // Unlike the two boxes above, this one reflects the point's smoothingType field, not a bit in
    // its flags.
    fasterSmoothingBox = MakeBox(
        smoothing, "FasterSmoothness", "Faster smoothing",
        "Enables slightly faster algorithm, which can however often cause unnecessary curving.", firstSmoothing == 1);
    fasterSmoothingBox->OnNotify().AddHandler(this, &KEnvelopeGraphMenu::OnSmoothnessCheckChange);
    clearSmoothingButton = MakeCommand(smoothing, "Clear", "Clear smoothing",
                                       "Makes the smoothing length zero, thus disabled.", IconClear);
    clearSmoothingButton->OnButtonClick().AddHandler(this, &KEnvelopeGraphMenu::OnClearSmoothing);
}

// Tells whether the point is still in the envelope. It compares addresses without reading through
// the pointer, so a point deleted while the menu is open can be passed in. The caller holds the
// point lock.
bool KEnvelopeGraphMenu::Holds(const KEnvelopePoint* point) const
{
    return envelope != nullptr && envelope->points.IndexOf(const_cast<KEnvelopePoint*>(point)) >= 0;
}

void KEnvelopeGraphMenu::RepaintEditor()
{
    if (editor != nullptr)
        editor->Invalidate();
}

// Sends two events with different senders: OnChange names the graph, OnChangeNotify names this
// menu. Every handler here calls it after its lock scope has closed, so the point lock is not held
// while posting and repainting.
void KEnvelopeGraphMenu::PostNotify()
{
    KOnNotifyParams change;
    change.sender = graph;
    graph->OnChange.Post(change);
    KOnNotifyParams notify;
    notify.sender = this;
    graph->OnChangeNotify.Post(notify);
    RepaintEditor();
}

int32_t KEnvelopeGraphMenu::ExecuteMenu()
{
    return KGuarded(KGuardLabel("KEnvelopeGraphMenu::ExecuteMenu"), int32_t(0), [&] {
        {
            // The minimal sizes are computed under the exclusive tree lock, which is released
            // before the window is resized from them.
            KControl::TreeLock guard(this, KControl::TreeLockExclusive);
            ComputeMinimalSizeTree();
        }
        SetSize(GetMinimalWidth(), GetMinimalHeight());
        // Stays at (0, 0) when there is no window system to ask.
        KPoint pointer{0, 0};
        if (KWindowSystem* system = KGetControlServices().GetWindowSystem())
            system->GetCursorPos(pointer);
        if (editor != nullptr)
            ShareStyleWith(editor);
        MoveToScreenPosition(pointer);
        // Blocks until the menu closes. Edits from the boxes and command buttons were applied as
        // they were made, so only inserting and clearing remain to be done below.
        const int32_t result = ShowModal(editor);
        // Uses the position from the opening of the menu, since the pointer has moved to the
        // button by now. A direction of 0 means a single insertion, not part of drawing.
        if (result == ResultInsert)
            graph->InsertPointAt(editor, positionX, positionY, 0);
        else if (result == ResultClear)
        {
            {
                KScopedLock hold(graph->GetPointLock());
                // Points fixed in x or y stay: the envelope's ends are never cleared away.
                for (KEnvelopePoint* p : points)
                {
                    if ((p->flags & FixedMask) != 0 || envelope == nullptr)
                        continue;
                    // Looked up afresh for each point, because each removal shifts the indices of
                    // those after it.
                    const int index = envelope->points.IndexOf(p);
                    if (index >= 0)
                        envelope->points.RemoveAt(index);
                }
            }
            // One notification for the whole batch, after the lock is released.
            PostNotify();
        }
        return result;
    });
}

// Shared by the drawing mode and snap boxes: whichever changed, all existing boxes are read again.
// These are settings of the envelope, not of its points, so the editor is repainted but no change
// event is posted.
void KEnvelopeGraphMenu::OnGlobalChange(KOnNotifyParams*)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnGlobalChange"), [&] {
        {
            KScopedLock hold(graph->GetPointLock());
            if (envelope == nullptr)
                return;
            envelope->drawingMode = Ticked(drawingModeBox) ? 1 : 0;
            // Without a box the stored setting is kept; reading the missing box as unticked would
            // switch snapping off.
            if (snapXBox != nullptr)
                envelope->snapToGridX = Ticked(snapXBox) ? 1 : 0;
            if (snapYBox != nullptr)
                envelope->snapToGridY = Ticked(snapYBox) ? 1 : 0;
        }
        RepaintEditor();
    });
}

void KEnvelopeGraphMenu::SetPointFlag(KCheckBoxWithInfo* box, uint32_t flag)
{
    const bool on = Ticked(box);
    {
        KScopedLock hold(graph->GetPointLock());
        // Changes just the given bit in each point still present: clearing 0x04 in 0x0C leaves
        // 0x08, so the remaining flags survive.
        for (KEnvelopePoint* p : points)
            if (Holds(p))
                p->flags = on ? (p->flags | flag) : (p->flags & ~flag);
    }
    PostNotify();
}

void KEnvelopeGraphMenu::OnLockChange(KOnNotifyParams*)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnLockChange"),
             [&] { SetPointFlag(lockedBox, KEnvelopePoint::FlagLocked); });
}

void KEnvelopeGraphMenu::OnLockSidesChange(KOnNotifyParams*)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnLockSidesChange"), [&] { SetPointFlag(lockSidesBox, LockSidesFlag); });
}

void KEnvelopeGraphMenu::OnProportionalChange(KOnNotifyParams*)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnProportionalChange"),
             [&] { SetPointFlag(proportionalBox, ProportionalFlag); });
}

void KEnvelopeGraphMenu::OnCurvatureChange(KOnNotifyParams*)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnCurvatureChange"), [&] {
        if (typeSelector == nullptr)
            return;
        // The index is the type number; the clamp turns a negative index into type 0 and keeps the
        // stored type within the computer's range.
        const int32_t type = std::clamp(typeSelector->GetSelectedIndex(), 0, KEnvelopeComputer::PointTypeCount - 1);
        {
            KScopedLock hold(graph->GetPointLock());
            for (KEnvelopePoint* p : points)
                if (Holds(p))
                    p->type = type;
        }
        PostNotify();
    });
}

void KEnvelopeGraphMenu::OnClearCurvature(KOnClickParams*)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnClearCurvature"), [&] {
        {
            KScopedLock hold(graph->GetPointLock());
            for (KEnvelopePoint* p : points)
                if (Holds(p))
                    p->cx = p->c = 0.0;
        }
        PostNotify();
    });
}

void KEnvelopeGraphMenu::OnSmoothnessCheckChange(KOnNotifyParams*)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnSmoothnessCheckChange"), [&] {
        const int32_t type = Ticked(fasterSmoothingBox) ? 1 : 0;
        {
            KScopedLock hold(graph->GetPointLock());
            for (KEnvelopePoint* p : points)
                if (Holds(p))
                    p->smoothingType = type;
        }
        PostNotify();
    });
}

void KEnvelopeGraphMenu::OnClearSmoothing(KOnClickParams*)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnClearSmoothing"), [&] {
        {
            KScopedLock hold(graph->GetPointLock());
            for (KEnvelopePoint* p : points)
                if (Holds(p))
                    p->smoothX1 = p->smoothX2 = 0.0;
        }
        PostNotify();
    });
}

// Spaces the points evenly in x between the first and last of the list, leaving y alone.
void KEnvelopeGraphMenu::OnDistribute(KOnClickParams*)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnDistribute"), [&] {
        const size_t n = points.size();
        if (n < 3)
            return;
        {
            KScopedLock hold(graph->GetPointLock());
            // The two ends define the span, so if either has left the envelope nothing is moved.
            if (!Holds(points.front()) || !Holds(points.back()))
                return;
            const double first = points.front()->x;
            const double last = points.back()->x;
            // Both ends are skipped. With five points from 0 to 1 the inner ones go to 0.25, 0.5
            // and 0.75; a point that is gone keeps its slot, so the others are not spread wider.
            for (size_t i = 1; i + 1 < n; ++i)
                if (Holds(points[i]))
                    points[i]->x = first + (last - first) * double(i) / double(n - 1);
            // The list order need not be the x order: the envelope is put back into x order.
            envelope->SortPoints();
        }
        PostNotify();
    });
}

void KEnvelopeGraphMenu::OnRandomize(KOnClickParams*)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnRandomize"), [&] {
        {
            KScopedLock hold(graph->GetPointLock());
            if (envelope == nullptr)
                return;
            // The largest shift is a tenth of the envelope's y range.
            const double span = (envelope->yMax - envelope->yMin) * 0.1;
            for (KEnvelopePoint* p : points)
            {
                if (!Holds(p))
                    continue;
                // Keeps 15 bits, 0 to 32767, and centres them to -16383 to 16384.
                const int32_t r = int32_t((KSharedRandom::Advance() >> 16) & 0x7FFFu) - 16383;
                // Dividing by 16384 gives a factor between just above -1 and 1. For a y range of 0
                // to 1 the span is 0.1, so r = 8192 raises the point by 0.05.
                p->y += span * double(r) / 16384.0;
            }
            // Runs once after all shifts, still under the lock, so others see only the normalised
            // result.
            envelope->Normalize();
        }
        PostNotify();
    });
}

// Replaces the whole envelope, not just the chosen points, with one stairs point per step.
void KEnvelopeGraphMenu::OnStepSequencer(KOnClickParams*)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnStepSequencer"), [&] {
        if (envelope == nullptr)
            return;
        // A negative count marks a graph whose sequencer has not been used yet; it starts with 8
        // steps, all lying on the fill baseline.
        if (graph->stepCount < 0)
        {
            graph->stepCount = 8;
            std::fill(std::begin(graph->stepValues), std::end(graph->stepValues), float(graph->fillBaseline));
        }
        const StepSequencerRunner& runner = StepSequencer();
        if (!runner)
            return;
        double minX = 0.0, maxX = 1.0, minY = 0.0, maxY = 1.0;
        graph->GetDataRange(minX, maxX, minY, maxY);
        // The runner gets a copy, so stepCount changes only after it has returned true.
        int32_t count = graph->stepCount;
        if (!runner(this, count, graph->stepValues, minY, maxY, graph->fillBaseline))
            return;
        // Bounds the count to 1 to 32, which keeps the loop inside stepValues and the division
        // below away from zero.
        count = std::clamp(count, 1, KEnvelopeGraph::StepValueCount);
        graph->stepCount = count;
        {
            KScopedLock hold(graph->GetPointLock());
            // Clearing and refilling happen under one lock, so no reader meets a half-built
            // envelope.
            envelope->ClearPoints();
            for (int32_t i = 0; i < count; ++i)
            {
                KEnvelopePoint& p =
                    envelope->AddPoint(minX + double(i) / double(count) * (maxX - minX), double(graph->stepValues[i]));
                p.type = StairsType;
                p.flags = KEnvelopePoint::DefaultFlags;
            }
        }
        PostNotify();
        // The points this menu was opened for have just been cleared from the envelope, so its
        // other commands have nothing left to act on.
        Close(1);
    });
}

void KEnvelopeGraphMenu::SetUnits(int32_t axis, int32_t units)
{
    // Anything below MinUnits, including the 0 of the Disable entry, is stored as 0.
    if (units < MinUnits)
        units = 0;
    {
        KScopedLock hold(graph->GetPointLock());
        if (envelope == nullptr)
            return;
        (axis == 0 ? envelope->overrideUnitsX : envelope->overrideUnitsY) = units;
    }
    // Called with the point lock released: AttachAxes reads the new value under that lock itself,
    // then takes the paint lock to update the axis.
    graph->AttachAxes(editor);
    RepaintEditor();
}

void KEnvelopeGraphMenu::FillUnitsMenu(KMenu& menu, int32_t current)
{
    menu.AddItem(new KMenuItem(T("Disable"), current == 0 ? IconTicked : IconUnticked, 0));
    // The units double as the command value, so the chosen command can go straight to SetUnits;
    // the Disable entry carries 0.
    for (int32_t units = MinUnits; units <= MaxUnits; ++units)
        menu.AddItem(new KMenuItem(KString::Printf("%d", units), current == units ? IconTicked : IconUnticked, units));
}

void KEnvelopeGraphMenu::OnUnitsMenu(KOnClickParams* params)
{
    KGuarded(KGuardLabel("KEnvelopeGraphMenu::OnUnitsMenu"), [&] {
        if (envelope == nullptr)
            return;
        // One handler serves both buttons: the sender decides, and anything but the Y button, also
        // missing parameters, means the X axis.
        const int32_t axis = (params != nullptr && params->sender == unitsYButton) ? 1 : 0;
        int32_t current = 0;
        {
            // Held just for the read; keeping it during the modal menu would block everyone else
            // who needs the points.
            KScopedLock hold(graph->GetPointLock());
            current = axis == 0 ? envelope->overrideUnitsX : envelope->overrideUnitsY;
        }
        KMenu menu(nullptr, KString::FromLiteral("UnitsMenu"));
        FillUnitsMenu(menu, current);
        // Leaving the menu without a choice keeps the current units.
        if (menu.ShowModal(this) != KMenuCore::ResultChosen)
            return;
        SetUnits(axis, menu.GetChosenCommand());
    });
}
