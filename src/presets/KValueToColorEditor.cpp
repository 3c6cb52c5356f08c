/*
 * Edits a five-colour scale in place and acts as the owner of its presets. Colour buttons and
 * applied presets both change the scale behind map_ and end in Changed, which posts the notify
 * event and asks for a repaint; Paint then draws the bar from that same scale. Loading takes the
 * tree lock exclusively, painting and storing take it shared. Thumbnails are drawn from a separate
 * scale, so listing presets leaves the edited colours alone.
 */
#include "presets/KValueToColorEditor.h"

#include <memory>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "equalizer/KColor5.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "io/KXMLItem.h"
#include "ui/controls/KColorButton.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/editors/KColorButtonFactory.h"
#include "ui/window/layout/KLayoutSide.h"

bool KPresetOwnerTraits<KValueToColor<5>::Editor>::Name(KValueToColor<5>::Editor& owner, const KXMLItem& preset,
                                                        KContentDataRef& content, KObject* control)
{
    // The picture only reads the preset (the storage runs in load mode).
    return owner.MakePresetThumbnail(const_cast<KXMLItem*>(&preset), content, dynamic_cast<KControl*>(control));
}

KValueToColor<5>::Editor::Editor(KControl* parent, const KString& id, KValueToColor<5>* map)
    : KControl(parent, id), map_(map != nullptr ? map : &ownMap_)
{
    SetLayoutRatio(100, 100);
    presets_.name = KString::FromLiteral("KValueToColor") + KStringUtils::IntToText(ColorCount);
    presets_.owner = this;
    // With both flags true the bar has the previous and next arrows, and its presets button opens
    // the popup menu.
    presets_.CreatePresetBar(this, true, true);

    auto* row = new KLayoutTop(this);
    for (int32_t i = 0; i < ColorCount; ++i)
    {
        KColorButton* button = KCreateColorButton(this, KStringUtils::IntToText(i));
        // The button keeps the address of colour i, so map_ must not be switched to another scale
        // while the buttons exist.
        button->SetColor(&map_->colors[i], 0, false);
        button->OnNotify().AddHandler(this, &Editor::OnButtonChanged);
        row->AttachControl(button);
        buttons_[i] = button;
    }
}

KValueToColor<5>::Editor::~Editor()
{
    // The buttons point at the scale; they go first.
    RemoveAllChildren(0);
}

KColorButton* KValueToColor<5>::Editor::GetButton(int32_t index) const
{
    return index >= 0 && index < ColorCount ? buttons_[index] : nullptr;
}

void KValueToColor<5>::Editor::GetMinimalSize(int32_t& width, int32_t& height)
{
    KControlServices& services = KGetControlServices();
    width = services.ScaleX(this, MinimalWidth);
    height = services.ScaleY(this, MinimalHeight);
}

void KValueToColor<5>::Editor::Paint(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    TreeLock tree(this, TreeLockShared);
    const KRect& content = GetControlRect();
    const KRect bar{content.left + BarInset, content.top + BarInset, content.right - BarInset,
                    content.bottom - BarInset};
    // Right and bottom are inclusive: a control 96 wide spans 0 to 95.
    const KRect scale{0, 0, GetSizeX() - 1, GetSizeY() - 1};
    map_->PaintBar(drawer, bar, scale);
}

void KValueToColor<5>::Editor::Changed()
{
    PostNotify();
    Invalidate();
}

void KValueToColor<5>::Editor::OnButtonChanged(KOnNotifyParams*) { Changed(); }

bool KValueToColor<5>::Editor::LoadPreset(KXMLItem& preset, KObject*)
{
    {
        // Keeps Paint from reading half-loaded colours. The block ends before Changed, so the
        // event is posted after this lock is released.
        TreeLock tree(this, TreeLockExclusive);
        // Mode 0 makes Store read from the preset; StorePreset passes 1 to write through the same
        // call.
        KXMLStorage context(&preset, 0);
        map_->Store(context);
        for (KColorButton* button : buttons_)
            if (button != nullptr)
                button->Invalidate();
    }
    Changed();
    return true;
}

bool KValueToColor<5>::Editor::StorePreset(KXMLItem& preset, int32_t, KObject*, bool)
{
    // No name is asked for: the preset's row is the picture of its colours.
    if (map_ == nullptr)
        return false;
    TreeLock tree(this, TreeLockShared);
    KXMLStorage context(&preset, 1);
    map_->Store(context);
    return true;
}

bool KValueToColor<5>::Editor::MakePresetThumbnail(KXMLItem* preset, KContentDataRef& content, KControl* window)
{
    if (preset == nullptr)
        return false;
    // The style of the showing window sizes the picture; the editor stands in when Name's cast
    // yields null.
    KScopedDrawer style(window != nullptr ? window : this);
    if (style.Get() == nullptr)
        return false;
    // Five default hues under the preset's colours, so the picture shows the preset alone.
    KColor5 hues;
    hues.InitHues();
    KValueToColor<5> shown;
    for (int32_t i = 0; i < ColorCount; ++i)
        shown.colors[i] = hues[i];
    KXMLStorage context(preset, 0);
    shown.Store(context);

    const int32_t width = style->ScaleX(ThumbnailWidth), height = style->ScaleY(ThumbnailHeight);
    if (width <= 0 || height <= 0)
        return false;
    auto bitmap = std::make_unique<KBitmap>(width, height);
    {
        // The inner block destroys this drawer before UpdateBitmap runs on the finished picture.
        KDrawerToKBitmap drawer(bitmap.get());
        const KRect whole{0, 0, width - 1, height - 1};
        shown.PaintBar(&drawer, whole, whole);
    }
    KDrawerToKBitmap::UpdateBitmap(bitmap.get());
    KContentData& data = content.Edit();
    // Released only once Edit has returned, so an exception up to there still frees the bitmap;
    // SetAttached then hands it to the content.
    KBitmap* picture = bitmap.release();
    data.SetAttached(picture, KContentData::AttachedOwned);
    data.SetBitmap(picture);
    return true;
}
