// Special parameters: automation adapters over whole editable objects (ADSR,
// envelope, envelope graph, signal generator with its step sequencer,
// transformations and harmonics), each host parameter addressing one field.
// A change goes into the object under the effect's lock, lets the object
// recompute, and tells the effect and the editor.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KEnvelope.h"
#include "core/KEvent.h"
#include "core/KString.h"
#include "dsp/KADSR.h"
#include "dsp/KEnvelopeGraphBase.h"
#include "dsp/KSignalGenerator.h"
#include "plugin/KAutomationAdapter.h"
#include "plugin/KParameter.h"
#include "plugin/KParameterInfo.h"

class KADSREditor;
class KEnvelopeGraph;  // the editor graph of a plain envelope (user-interface layer)
class KGraphEditor;
class KSignalGeneratorEditor;
class ParameterSpecialMainBase;

// What the special adapters need of the editors: binding an adapter's handlers
// to the editor's change events, refreshing the editor, and the change event of
// an envelope's editor control. The editors install it once they exist.
class KSpecialParameterEditors
{
public:
    virtual ~KSpecialParameterEditors();
    virtual void Attach(ParameterSpecialMainBase& adapter) = 0;
    virtual void Refresh(ParameterSpecialMainBase& adapter) = 0;
    virtual void EnvelopeEdited(ParameterSpecialMainBase& adapter);
};
// The installed editor side (not owned), or null.
void KSetSpecialParameterEditors(KSpecialParameterEditors* editors);
KSpecialParameterEditors* KGetSpecialParameterEditors();

class ParameterSpecialMainBase : public KAutomationAdapter
{
public:
    enum Kind : int32_t
    {
        KindADSR,
        KindEnvelope,
        KindEnvelopeGraph,
        KindSignalGenerator,
        KindStepSequencer,
        KindStepTypes,
        KindTransformations,
        KindShapeHarmonics,
        KindHarmonics,
    };

    virtual Kind GetKind() const = 0;
    // The adapter identifier and the parameter's name joined, with the
    // family's suffix for the step, transformation and shape-harmonic adapters.
    KString GetIdentifier(int32_t index) const override;
    void AttachEditor() override;
    void UpdateEditor() override;

    bool EditorExists() const { return editor != nullptr && *editor != nullptr; }
    // Handler for editor events that change the whole object.
    void OnEditorChanged(KOnNotifyParams*) { SendAllAutomation(); }

    KString name;
    KParameterEffect* effect = nullptr;
    void* object = nullptr;
    KObject** editor = nullptr;
    KObject** graph = nullptr;  // envelopes: the graph control to repaint
    // The editor side's own bindings of this adapter (the target of its handlers and of its posted
    // refreshes); they go with the adapter, which unbinds them from the editor.
    std::unique_ptr<KEventTarget> editorBindings;

protected:
    // Takes the effect's lock, writes, then tells the effect (-1) and asks for
    // the editor update when the editor exists.
    template <class F>
    void Change(F&& write);
    void Told();
};

template <class D, class E>
class ParameterSpecialBase : public ParameterSpecialMainBase
{
public:
    D* Data() const { return static_cast<D*>(object); }
};

// ---------------------------------------------------------------- ADSR

template <class B>
class ParameterADSRT : public B
{
public:
    ParameterADSRT() { this->count = 11; }
    ParameterSpecialMainBase::Kind GetKind() const override { return ParameterSpecialMainBase::KindADSR; }
    void SetValue(int32_t index, double x, bool silent) override;
    double GetValue(int32_t index) const override;
    KString GetName(int32_t index) const override;
    KString GetValueName(int32_t index) const override;
    KString GetValueNameFrom01(int32_t index, double x) const override;
    double ParseValueName(int32_t index, const KString& text) const override;
    void Randomize(double amount) override;

    double reserved = 0.5;  // the eleventh parameter, kept here
};

// ---------------------------------------------------------------- envelopes

class ParameterEnvelopeGraphBaseDefines
{
};

// Over a plain envelope (type 3); the graph address names the control to repaint.
template <class B>
class ParameterEnvelopeBase_EnvelopeT : public B
{
public:
    KEnvelope* Envelope() const { return this->Data(); }
    // The owner of a plain envelope guards it with the effect's lock alone.
    KSynchronizer* PointLock() const { return nullptr; }
    void Recompute() {}
    ParameterSpecialMainBase::Kind GetKind() const override { return ParameterSpecialMainBase::KindEnvelope; }
};

// Over an envelope graph (type 4), working on the graph's envelope.
template <class B>
class ParameterEnvelopeBase_GraphT : public B
{
public:
    KEnvelope* Envelope() const { return this->Data() ? this->Data()->GetEnvelope() : nullptr; }
    // The graph's point lock, which its editor holds while it reads the points.
    KSynchronizer* PointLock() const { return this->Data() ? this->Data()->GetPointLock() : nullptr; }
    void Recompute()
    {
        if (this->Data())
            this->Data()->Recompute();
    }
    ParameterSpecialMainBase::Kind GetKind() const override { return ParameterSpecialMainBase::KindEnvelopeGraph; }
    // Binds the graph's OnChange (once) when the editor exists.
    void AttachEditor() override;
};

template <class B>
class ParameterEnvelopeT : public B, public ParameterEnvelopeGraphBaseDefines
{
public:
    static constexpr int32_t PointCount = 5;
    ParameterEnvelopeT() { this->count = 4 * PointCount; }
    void SetValue(int32_t index, double x, bool silent) override;
    double GetValue(int32_t index) const override;
    KString GetName(int32_t index) const override;
    KString GetValueName(int32_t index) const override;
    KString GetValueNameFrom01(int32_t index, double x) const override;
    double ParseValueName(int32_t index, const KString& text) const override;
    bool IsInterpolated(int32_t) const override { return true; }
    void Randomize(double) override {}

private:
    const KEnvelopePoint* PointOf(int32_t index) const;
};

// ---------------------------------------------------------------- signal generator family

template <class B>
class ParameterSignalGeneratorT : public B
{
public:
    ParameterSignalGeneratorT() { this->count = 4; }
    ParameterSpecialMainBase::Kind GetKind() const override { return ParameterSpecialMainBase::KindSignalGenerator; }
    void SetValue(int32_t index, double x, bool silent) override;
    double GetValue(int32_t index) const override;
    KString GetName(int32_t index) const override;
    KString GetValueName(int32_t index) const override;
    KString GetValueNameFrom01(int32_t index, double x) const override;
    double ParseValueName(int32_t index, const KString& text) const override;
    bool IsInterpolated(int32_t) const override { return true; }
    void Randomize(double amount) override;
};

template <class B>
class ParameterSignalGeneratorStepSequencerT : public B
{
public:
    ParameterSignalGeneratorStepSequencerT() { this->count = KSignalGenerator::StepCount; }
    ParameterSpecialMainBase::Kind GetKind() const override { return ParameterSpecialMainBase::KindStepSequencer; }
    void SetValue(int32_t index, double x, bool silent) override;
    double GetValue(int32_t index) const override;
    KString GetName(int32_t index) const override;
    KString GetValueName(int32_t index) const override;
    KString GetValueNameFrom01(int32_t index, double x) const override;
    double ParseValueName(int32_t index, const KString& text) const override;
    bool IsInterpolated(int32_t) const override { return true; }
    void Randomize(double) override {}
    // A step's value was edited.
    void OnStepChanged(int32_t step);
};

template <class B>
class ParameterSignalGeneratorStepSequencerTypesT : public B
{
public:
    ParameterSignalGeneratorStepSequencerTypesT() { this->count = KSignalGenerator::StepCount; }
    ParameterSpecialMainBase::Kind GetKind() const override { return ParameterSpecialMainBase::KindStepTypes; }
    void SetValue(int32_t index, double x, bool silent) override;
    double GetValue(int32_t index) const override;
    KString GetName(int32_t index) const override;
    KString GetValueName(int32_t index) const override;
    KString GetValueNameFrom01(int32_t index, double x) const override;
    double ParseValueName(int32_t index, const KString& text) const override;
    bool IsInterpolated(int32_t) const override { return true; }
    void Randomize(double) override {}
    // A step's shape was edited.
    void OnStepShapeChanged(int32_t step);
};

template <class B>
class ParameterSignalGeneratorTransformationsT : public B
{
public:
    ParameterSignalGeneratorTransformationsT() { this->count = 4; }
    ParameterSpecialMainBase::Kind GetKind() const override { return ParameterSpecialMainBase::KindTransformations; }
    void SetValue(int32_t index, double x, bool silent) override;
    double GetValue(int32_t index) const override;
    KString GetName(int32_t index) const override;
    KString GetValueName(int32_t index) const override;
    KString GetValueNameFrom01(int32_t index, double x) const override;
    double ParseValueName(int32_t index, const KString& text) const override;
    bool IsInterpolated(int32_t) const override { return true; }
    // Recomputes and tells; the values stay.
    void Randomize(double amount) override;
    void OnTransformationsChanged() { this->SendAllAutomation(); }
    void OnPhaseChanged() { this->SendAutomation(0); }
};

template <class B>
class ParameterSignalGeneratorShapeHarmonicsT : public B
{
public:
    ParameterSignalGeneratorShapeHarmonicsT() { this->count = 2 * KSignalGenerator::ShapeHarmonicCount; }
    ParameterSpecialMainBase::Kind GetKind() const override { return ParameterSpecialMainBase::KindShapeHarmonics; }
    void SetValue(int32_t index, double x, bool silent) override;
    double GetValue(int32_t index) const override;
    KString GetName(int32_t index) const override;
    KString GetValueName(int32_t index) const override;
    KString GetValueNameFrom01(int32_t index, double x) const override;
    double ParseValueName(int32_t index, const KString& text) const override;
    bool IsInterpolated(int32_t) const override { return true; }
    void Randomize(double) override {}
    void OnLevelChanged(int32_t harmonic);
    void OnPhaseChanged(int32_t harmonic);
};

template <class B>
class ParameterSignalGeneratorHarmonicsT : public B
{
public:
    static constexpr int32_t GeneratorValues = KSignalGenerator::HarmonicsValueCount;
    ParameterSignalGeneratorHarmonicsT() { this->count = GeneratorValues + 2 * KSignalGenerator::HarmonicTableSize; }
    ParameterSpecialMainBase::Kind GetKind() const override { return ParameterSpecialMainBase::KindHarmonics; }
    void SetValue(int32_t index, double x, bool silent) override;
    double GetValue(int32_t index) const override;
    KString GetName(int32_t index) const override;
    KString GetValueName(int32_t index) const override;
    KString GetValueNameFrom01(int32_t index, double x) const override;
    double ParseValueName(int32_t index, const KString& text) const override;
    bool IsInterpolated(int32_t) const override { return true; }
    void Randomize(double amount) override;
    void OnGeneratorChanged();
    void OnLevelChanged(int32_t harmonic);
    void OnPhaseChanged(int32_t harmonic);
};

// The classes the factory makes.
using ParameterADSR = ParameterADSRT<ParameterSpecialBase<KADSR, KADSREditor>>;
using ParameterEnvelope =
    ParameterEnvelopeT<ParameterEnvelopeBase_EnvelopeT<ParameterSpecialBase<KEnvelope, KEnvelopeGraph>>>;
using ParameterEnvelopeGraph =
    ParameterEnvelopeT<ParameterEnvelopeBase_GraphT<ParameterSpecialBase<KEnvelopeGraphBase, KGraphEditor>>>;
using KSignalGeneratorBase = ParameterSpecialBase<KSignalGenerator, KSignalGeneratorEditor>;
using ParameterSignalGenerator = ParameterSignalGeneratorT<KSignalGeneratorBase>;
using ParameterSignalGeneratorStepSequencer = ParameterSignalGeneratorStepSequencerT<KSignalGeneratorBase>;
using ParameterSignalGeneratorStepSequencerTypes = ParameterSignalGeneratorStepSequencerTypesT<KSignalGeneratorBase>;
using ParameterSignalGeneratorTransformations = ParameterSignalGeneratorTransformationsT<KSignalGeneratorBase>;
using ParameterSignalGeneratorShapeHarmonics = ParameterSignalGeneratorShapeHarmonicsT<KSignalGeneratorBase>;
using ParameterSignalGeneratorHarmonics = ParameterSignalGeneratorHarmonicsT<KSignalGeneratorBase>;

class KSpecialParameterFactory
{
public:
    // The special descriptors of the list, then (when the further lists are in
    // use) the further ones as temporary adapters.
    static void CreateAdapters(KAutomationRegistry& plugin, KParameterList& list, KParameterEffect* effect,
                               const KString& prefix);
    // The adapters of one descriptor, registered; how many were made (none for
    // a type above 5 or a descriptor without its object).
    static int32_t CreateAdapters(KAutomationRegistry& plugin, KSpecialParameterInfo& info, KParameterEffect* effect,
                                  const KString& prefix, bool temporary);
};
