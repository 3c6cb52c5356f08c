// KSignalGeneratorEditorHarmonicsGenerator: the "Harmonics generator" window. It edits how the
// harmonics of a signal generator are produced (the generator's parameters, the post-processor and
// the mix with the sample analyser) and shows the analysed sample with its position mark, one
// analysed period and the analysis message. Every change regenerates the harmonics at once.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "ui/controls/KAxisRenderers.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KWindow.h"
#include "ui/editors/KAudioImageGraph.h"
#include "ui/editors/KLineGraphVertical.h"

class KAudioSample;
class KButton;
class KGraphEditor;
class KMultiLineEdit;
class KSignalGenerator;
class KValue;
struct KOnClickParams;

class KSignalGeneratorEditorHarmonicsGenerator : public KWindow
{
public:
    static constexpr int32_t ValueCount = 10;
    // The largest sample file the window opens on its own from a stored path.
    static constexpr int64_t AutoLoadSizeLimit = 256ll * 1024 * 1024;

    // [user-interface] Not shown yet; valueControlKind: 0 tracker, 1 knob, 2 value button. The
    // generator must outlive the window.
    KSignalGeneratorEditorHarmonicsGenerator(KSignalGenerator& generator, KControl* owner, int32_t valueControlKind);
    // [user-interface]
    ~KSignalGeneratorEditorHarmonicsGenerator() override;

    // [user-interface] Regenerates the harmonics, shows the analysis message and the period,
    // recomputes the table, invalidates the owner and posts its OnNotify().
    void Update();
    // [user-interface] The "Random seed" button: a new seed from the shared random state, then Update.
    void OnNewSeed(KOnClickParams* params);
    // [user-interface] The "Load file" button: a file dialog, then the file into the loaded sample
    // and Update; a failure is shown in the error dialog.
    void OnAnalyseAudioFile(KOnClickParams* params);
    // [user-interface] Loads the file into the generator's loaded sample and takes its path (raises
    // KException with the reader's message), then shows it and runs Update.
    void AnalyseAudioFile(const KString& path);

    // [any thread] Whether a stored sample path may be opened without the user asking: an existing
    // regular file with the extension wav, mp3 or flac (any case) below the size limit.
    static bool IsAutoLoadable(const KString& path, int64_t sizeLimit = AutoLoadSizeLimit);

    KSignalGenerator& GetGenerator() const { return generator; }
    KControl* GetOwnerEditor() const { return ownerEditor; }
    KGraphEditor* GetSampleGraphEditor() const { return sampleGraphEditor; }
    KGraphEditor* GetPeriodGraphEditor() const { return periodGraphEditor; }
    KMultiLineEdit* GetLogEdit() const { return logEdit; }
    KAudioImageGraph& GetSampleImage() { return sampleImage; }
    KAudioImageGraph& GetPeriodImage() { return periodImage; }
    KLineGraphVertical& GetPositionMark() { return positionMark; }
    // The value of the control identifier ("Harmonicity" ... "SampleRatio"), or null.
    KValue* GetValue(const KString& id) const;

private:
    void OnValueChanged(KOnNotifyParams* params);
    void OnPositionChanged(KOnNotifyParams* params);
    KControl* AddValueRow(KControl* panel, int32_t index, const KString& help);

    KSignalGenerator& generator;
    KControl* ownerEditor;
    int32_t valueControlKind;
    KDialogButtons dialogButtons;
    KAudioImageGraph sampleImage;
    KAudioImageGraph periodImage;
    KGraphEditor* sampleGraphEditor = nullptr;
    KGraphEditor* periodGraphEditor = nullptr;
    KMultiLineEdit* logEdit = nullptr;
    KAudioSample* loadedSample;
    KAudioSample* analysedCycle;
    KLineGraphVertical positionMark;
    KAxisRendererPercents amplitudeAxis{-100, 100, 50};
    KValue* values[ValueCount] = {};
};
