/*
 * Builds a small editor from a fixed XML text and ties its controls to host parameters. The text
 * is parsed from a memory stream, the loader creates the controls under the root, and each one is
 * then looked up by its id. The same strings serve as control id, knob label and parameter name,
 * so a change in the text has to be made in the name constants too.
 */
#include "shell/KStandInEditor.h"

#include <cstring>

#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "plugin/KAudioPlugin.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KParameterControlBinding.h"
#include "ui/window/KXmlLoader.h"

namespace
{

// id = label = the name of the host parameter the control edits.
constexpr const char* KnobNames[] = {"Gain", "Frequency 1", "Gain 1", "Q 1"};
constexpr const char* SwitcherName = "Type 1";

}  // namespace

const char* KStandInEditorDescription()
{
    return "<editor>"
           "<top>"
           "<panel id=\"parameters\">"
           "<grid columns=\"3\">"
           "<knob id=\"Gain\"/>"
           "<knob id=\"Frequency 1\"/>"
           "<knob id=\"Gain 1\"/>"
           "<knob id=\"Q 1\"/>"
           "<switcher id=\"Type 1\"/>"
           "</grid>"
           "</panel>"
           "</top>"
           "</editor>";
}

int32_t KBuildStandInEditor(KControl* root, KAudioPlugin* plugin, KParameterControlBindings& bindings)
{
    if (root == nullptr || plugin == nullptr)
        return 0;
    KXMLItem element;
    const char* text = KStandInEditorDescription();
    KMemoryStream stream;
    // The terminating zero is left out, so the parser sees only the text.
    stream.Write(text, static_cast<int32_t>(std::strlen(text)));
    stream.Seek(0, KStream::FromStart);
    if (!element.Parse(stream))
        return 0;
    KControl::KXmlLoader::Install();
    KControl::KXmlLoader::CreateChildren(root, &element, false);
    int32_t bound = 0;
    for (const char* name : KnobNames)
    {
        const KString id = KString::FromUTF8(name);
        // The cast gives null for a missing control as well as for one of another type; then only
        // the label is skipped and binding is still tried.
        if (auto* knob = dynamic_cast<KKnob*>(KFindControlById(root, id)))
            knob->SetLabel(KContentDataRef(id, 24));
        if (bindings.BindByName(root, id, plugin, id) != nullptr)
            ++bound;
    }
    const KString switcher = KString::FromUTF8(SwitcherName);
    if (bindings.BindByName(root, switcher, plugin, switcher) != nullptr)
        ++bound;
    return bound;
}
