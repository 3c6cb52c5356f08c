#include "ui/editors/KAudioImageGraph.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/KException.h"
#include "dsp/KAudioSample.h"
#include "graphics/KWaveformImage.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KStyle.h"

namespace
{

// trunc(frames x fraction) held to the sample's frames 0..frames - 1 (0 for an empty sample).
int32_t FrameAt(int32_t frames, double fraction)
{
    if (frames <= 0)
        return 0;
    const double position = double(frames) * fraction;
    if (!(position >= 0.0))  // also NaN
        return 0;
    if (position >= double(frames - 1))
        return frames - 1;
    return int32_t(position);
}

}  // namespace

KAudioImageGraph::KAudioImageGraph() = default;
KAudioImageGraph::~KAudioImageGraph() = default;

void KAudioImageGraph::RenderImage(KGraphEditor* editor)
{
    if (editor == nullptr)
        return;
    KControl::TreeLock lock(editor, KControl::TreeLockExclusive);
    const KRect plot = editor->plotRect;
    if (source == nullptr || plot.IsEmpty() || plot.Width() * plot.Height() >= KBitmap::MaxPixels)
    {
        image->ReleaseStorage();
        return;
    }
    try
    {
        image->Create(int32_t(plot.Width()), int32_t(plot.Height()), true);
    }
    catch (const std::bad_alloc&)
    {
        // No picture this time; the next paint tries again. The other graphs still paint.
        image->ReleaseStorage();
        return;
    }
    catch (const KException&)
    {
        image->ReleaseStorage();
        return;
    }
    image->Fill(0x00FFFFFFu);

    KColor first = 0, second = 0;
    editor->GetStyleColor(first, 5);
    editor->GetStyleColor(second, 7);
    first |= 0xFF000000u;
    second |= 0xFF000000u;

    const bool vertical = (flags & FlagVertical) != 0;
    const int32_t frames = source->GetFrames();
    const double from = vertical ? editor->viewYStart : editor->viewXStart;
    const double to = vertical ? editor->viewYEnd : editor->viewXEnd;
    double low = vertical ? editor->viewXStart : editor->viewYStart;
    double high = vertical ? editor->viewXEnd : editor->viewYEnd;
    if (directRange == 0)
    {
        low = 2.0 * low - 1.0;
        high = 2.0 * high - 1.0;
    }
    KRenderWaveform(*source, image, vertical, FrameAt(frames, from), FrameAt(frames, to), float(low), float(high),
                    first, second, scale);

    // The renderer keeps a premultiplied copy of bitmaps it blends; it must be made afresh.
    if (KStyle* style = editor->GetStyle())
        if (KRenderer* renderer = style->GetRenderer(editor))
            renderer->UpdateBitmap(image);
}

void KAudioImageGraph::Paint(KGraphEditor* editor, KDrawer* drawer)
{
    if (editor == nullptr || drawer == nullptr || source == nullptr)
        return;
    const KRect plot = editor->plotRect;
    if (int64_t(image->GetWidth()) != plot.Width() || int64_t(image->GetHeight()) != plot.Height())
        RenderImage(editor);
    if (image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    drawer->StretchBlt(plot, image, KRect{0, 0, image->GetWidth() - 1, image->GetHeight() - 1},
                       std::clamp(pictureOpacity, 0, 255), KColorOp::Alphablend);
}

void KAudioImageGraph::Attach(KGraphEditor* editor) { RenderImage(editor); }

void KAudioImageGraph::SetData(const KAudioSample* sample, KBitmapArgument imageArgument)
{
    source = sample;
    if (imageArgument.shared != nullptr)
    {
        imageSupplied = true;
        image = imageArgument.shared;
    }
    else if (imageArgument.copy)
    {
        // The copy goes into the graph's own bitmap, never into a bitmap an earlier caller shared.
        imageSupplied = true;
        image = &ownImage;
        ownImage.ReleaseStorage();
        ownImage = imageArgument.carried;
    }
    else
    {
        imageSupplied = false;
        image = &ownImage;
    }
    // Empty, so that the next paint renders the new source at the plot's size.
    image->ReleaseStorage();
}
