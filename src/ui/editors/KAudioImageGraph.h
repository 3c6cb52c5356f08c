#pragma once
// KAudioImageGraph: the waveform picture of an audio sample inside a graph editor. The visible
// part of the sample is rendered into an image of the plot's size, kept between paints and
// stretched onto the plot at the picture opacity; it is rendered again when the plot's size
// changes or the view changes (Attach). The image is the graph's own bitmap or one the owner
// hands in (SetData).
#include <cstdint>

#include "graphics/KBitmap.h"
#include "ui/editors/KGraph.h"

class KAudioSample;

// The image handed to a graph with its data: a bitmap held elsewhere (shared, not copied), a
// bitmap carried by value that the graph copies, or neither (the graph's own bitmap).
class KBitmapArgument
{
public:
    KBitmapArgument() = default;
    // The bitmap stays the caller's; the graph renders into it.
    static KBitmapArgument Shared(KBitmap* bitmap)
    {
        KBitmapArgument argument;
        argument.shared = bitmap;
        return argument;
    }
    // A copy of the bitmap goes into the graph.
    static KBitmapArgument Copied(const KBitmap& bitmap)
    {
        KBitmapArgument argument;
        argument.carried = bitmap;
        argument.copy = true;
        return argument;
    }

    KBitmap* shared = nullptr;
    KBitmap carried;
    bool copy = false;
};

class KAudioImageGraph : public KGraph
{
public:
    // Samples along y and amplitude along x.
    static constexpr uint32_t FlagVertical = FlagSubclass;

    KAudioImageGraph();
    ~KAudioImageGraph() override;

    // [user-interface] Nothing without a source; the image rendered again when its size is not the
    // plot's, then stretched onto the plot at the picture opacity, blending.
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;
    // [user-interface] Renders the image for the editor's view.
    void Attach(KGraphEditor* editor) override;

    // [user-interface] Under the window's exclusive lock: the visible frames of the source into an
    // image of the plot's size in the editor's style colours 5 and 7; without a source or with an
    // empty plot the image's storage is released instead.
    void RenderImage(KGraphEditor* editor);
    // [user-interface] The sample to show (not owned; null shows nothing) and where the image
    // lives (shared, copied or own). The image is left empty, so the next paint renders it for
    // the new source; a shared image of the caller is emptied too.
    void SetData(const KAudioSample* sample, KBitmapArgument imageArgument = KBitmapArgument());

    const KAudioSample* GetSource() const { return source; }
    // The image in use: the own bitmap or the one shared by the owner.
    KBitmap* GetImage() const { return image; }
    bool IsImageSupplied() const { return imageSupplied; }

    // The picture's opacity, 0..255 (the graph's own opacity is the base's).
    int32_t pictureOpacity = 200;
    // 0: the view's amplitude fractions 0..1 map onto -1..+1; otherwise they are amplitudes.
    int32_t directRange = 0;
    // The amplitude scale of the waveform renderer (0 linear ... 4 decibels down to -120 dB).
    int32_t scale = 0;

private:
    const KAudioSample* source = nullptr;
    KBitmap ownImage;
    KBitmap* image = &ownImage;
    bool imageSupplied = false;
};
