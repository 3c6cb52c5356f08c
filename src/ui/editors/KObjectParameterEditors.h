#pragma once
// KObjectParameterEditors: the editor side of the special parameters. It binds an adapter's
// handlers to the change events of the object's editor, so that edits reach the host, and turns
// the adapters' refresh requests into repaint requests that the user-interface thread carries out.
// The kinds it does not know (the signal generator's family, whose editors live in a higher
// layer) go to the further side that layer installs.
#include "plugin/KObjectParameters.h"

class KObjectParameterEditors : public KSpecialParameterEditors
{
public:
    // [user-interface] Binds the editor's change event to the adapter's SendAllAutomation: the
    // ADSR editor's OnChange, a plain envelope's graph OnChange (the envelope graph's adapter binds
    // its graph itself). Binding twice binds once. Nothing while no window manager exists.
    void Attach(ParameterSpecialMainBase& adapter) override;
    // [any thread] A host changed the object: the editor is only asked to repaint (through its
    // invalidator); the paint runs on the user-interface thread.
    void Refresh(ParameterSpecialMainBase& adapter) override;
    // [any thread] An envelope's point changed from the host, under the effect's lock: the editor
    // graph rebuilds its curve and asks its editor for a repaint.
    void EnvelopeEdited(ParameterSpecialMainBase& adapter) override;
};

// [host set-up] The editor side of the kinds KObjectParameterEditors does not handle (not owned), or
// null; asked only while a window manager exists.
void KSetFurtherObjectParameterEditors(KSpecialParameterEditors* further);
KSpecialParameterEditors* KGetFurtherObjectParameterEditors();

// [host set-up] Installs the one editor side for the special parameters; again installs nothing
// new. Called where the window system is set up.
void KInstallObjectParameterEditors();
// [host set-up] Removes it again when it is the installed one (the window system goes), with the
// further side.
void KRemoveObjectParameterEditors();
