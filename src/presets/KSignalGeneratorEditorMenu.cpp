// The signal generator editor's type menu: the sixteen stock waveforms with their thumbnails,
// then the preset commands.
#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "dsp/KEnvelopeShapes.h"
#include "graphics/KDrawerToKBitmap.h"
#include "presets/KSignalGeneratorEditor.h"
#include "presets/windows/KPresetWindow.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// Pixel row of the value 0 in a thumbnail: a value of 1 reaches row 0 and a value of -1 reaches
// row 24.
constexpr int32_t Baseline = 12;
constexpr int32_t TypeMenuColumns = 2;

}  // namespace

// Works in two passes: the first fills a column per pixel and keeps the exact heights in ys, the
// second draws the curve from them, so no later column covers the line.
void KSignalGeneratorEditor::DrawThumbnail(KBitmap& bitmap, int32_t k, KColor columnColour, KColor curveColour)
{
    KEnvelopeShapes::Build();
    if (bitmap.GetWidth() != ThumbnailWidth || bitmap.GetHeight() != ThumbnailHeight)
        bitmap.Create(ThumbnailWidth, ThumbnailHeight);
    bitmap.Fill(0);
    const float* stock = KEnvelopeShapes::GetWaveform(std::clamp(k, 0, KSignalGenerator::StockShapeCount - 1));
    KDrawerToKBitmap drawer(&bitmap);
    double ys[ThumbnailWidth];
    for (int32_t x = 0; x < ThumbnailWidth; ++x)
    {
        // Multiplying before dividing spreads the picks over the whole waveform, and since x stays
        // below ThumbnailWidth the index stays below WaveformLength.
        const double v = double(stock[(x * KEnvelopeShapes::WaveformLength) / ThumbnailWidth]);
        // Truncation works towards zero, so equal values above and below the baseline get columns
        // of equal length: 0.3 gives 12 - 3 = row 9 and -0.3 gives row 15, while the curve keeps
        // the exact 8.4 and 15.6.
        const int32_t end = Baseline - static_cast<int32_t>(std::trunc(Baseline * v));
        drawer.FillRectangle(KRect{x, std::min(Baseline, end), x, std::max(Baseline, end)}, columnColour,
                             KColorOp::Overlay);
        ys[x] = double(Baseline) - double(Baseline) * v;
    }
    drawer.MoveToF(KPointF{0.0, ys[0]});
    for (int32_t x = 1; x < ThumbnailWidth; ++x)
        drawer.LineToF(KPointF{double(x), ys[x]}, curveColour, KColorOp::Alphablend);
}

KBitmap* KSignalGeneratorEditor::GetThumbnail(int32_t k)
{
    if (k < 0 || k >= KSignalGenerator::StockShapeCount)
        return nullptr;
    // Drawn on the first request and kept, so later menus show the same bitmap.
    if (thumbnails_[k] == nullptr)
    {
        KColor colour = 0;
        GetStyleColor(colour, 1);
        // Scales the alpha by 100 / 256 for the columns: 255 becomes (256 * 100) >> 8 = 100. The
        // curve keeps the full colour.
        const uint32_t alpha = ((((colour >> 24) + 1) * 100) >> 8) & 0xFFu;
        auto* bitmap = new KBitmap(ThumbnailWidth, ThumbnailHeight);
        DrawThumbnail(*bitmap, k, (colour & 0x00FFFFFFu) | (alpha << 24), colour);
        thumbnails_[k] = bitmap;
    }
    return thumbnails_[k];
}

void KSignalGeneratorEditor::DeleteTypeMenu()
{
    KMenu* menu = typeMenu_;
    // The member is cleared before the delete, so a close handler running meanwhile finds no menu
    // and returns.
    typeMenu_ = nullptr;
    if (menu == nullptr)
        return;
    // A close still queued must not be delivered for a menu that is gone.
    menu->OnClose().CancelPending();
    delete menu;
}

void KSignalGeneratorEditor::ShowTypeMenu()
{
    KEnvelopeShapes::Build();
    // Made while the previous menu still exists, so the two cannot share an address;
    // OnTypeMenuClosed tells them apart by comparing the sender's pointer.
    auto* menu = new KMenu(this, KString::FromLiteral("SignalTypeMenu"));
    DeleteTypeMenu();
    typeMenu_ = menu;
    menu->SetColumnCount(TypeMenuColumns);
    // The item's command is the shape index itself, which ApplyTypeMenuItem stores directly.
    for (int32_t k = 0; k < KSignalGenerator::StockShapeCount; ++k)
        menu->AddItem(new KMenuItem(KEnvelopeShapes::GetWaveformName(k), GetThumbnail(k), k));
    menu->AddSeparator();
    menu->AddSeparator();
    // Menu rows carry no help of their own: the help texts are kept for when they do.
    // "Presets": "Shows preset manager window."; "Randomize": "Generates random settings using presets."
    menu->AddItem(new KMenuItem(KTranslate(KString("Presets")), KStdIconProcess, PresetsItem));
    menu->AddItem(new KMenuItem(KTranslate(KString("Randomize")), KStdIconProcess, RandomizeItem));
    menu->OnClose().AddHandler(this, &KSignalGeneratorEditor::OnTypeMenuClosed);
    menu->Show(this);
}

void KSignalGeneratorEditor::OnTypeMenuClosed(KOnNotifyParams* params)
{
    // Only the menu shown last reports; an older one's late close does nothing.
    if (typeMenu_ == nullptr || (params != nullptr && params->sender != nullptr && params->sender != typeMenu_))
        return;
    ApplyTypeMenuItem(typeMenu_->GetChosenCommand());
}

void KSignalGeneratorEditor::ApplyTypeMenuItem(int32_t id)
{
    // A negative command stands for no choice and leaves the generator as it is.
    if (id < 0)
        return;
    if (id < PresetsItem)
    {
        target_->shape = std::min(id, KSignalGenerator::StockShapeCount - 1);
        // The table is rebuilt before the repaint and the notification, so both meet the new
        // shape.
        target_->ComputeWaveTable();
        shapeValue_.SetValue(target_->shape);
        if (shapeControl_ != nullptr)
            shapeControl_->Actualise();
        Invalidate();
        PostNotify();
        return;
    }
    try
    {
        if (id == PresetsItem)
            presets_.OpenPresetWindow(this);
        else if (id == RandomizeItem)
            presets_.Randomize();
    }
    catch (const KException& e)
    {
        KShowErrorDialog(KContentDataRef(e.GetMessage(), KContentData::DefaultTextFormat), this, KString());
    }
}
