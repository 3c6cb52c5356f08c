// The multiparameter editor as the product opens it: the product's editor in its own window system
// installs the window at set-up, a posted click on a strip button opens it, a second click replaces
// it, and closing the plug-in's editor closes it.
#include <gtest/gtest.h>

#include "common/KTestProductEditor.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "ui/window/KWindows.h"

namespace
{

using Editor = KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor;

class MultiParameterEditorInProduct : public KTestProductEditor::Fixture
{
protected:
    static int EditorsShown()
    {
        int n = 0;
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (dynamic_cast<Editor*>(root) != nullptr && root->GetShownFlag())
                ++n;
        return n;
    }
};

TEST_F(MultiParameterEditorInProduct, AStripClickOpensTheWindowOfItsMultiParameterOnceAndTheEditorClosesIt)
{
    KKelvaneAudioEffectPlugin& host = Open();
    KControl* button = Find(host, "multiparam1");
    ASSERT_NE(button, nullptr);
    // Above its value tracker and left of its menu button.
    Click(button, button->GetEffectiveWidth() / 3, 3);
    auto* editor = dynamic_cast<Editor*>(host.GetOpenMultiParameterEditor(1));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetIndex(), 1);
    EXPECT_EQ(editor->GetCaption().ToUTF8(), "Multiparameter 2");
    EXPECT_EQ(EditorsShown(), 1);
    Click(button, button->GetEffectiveWidth() / 3, 3);
    EXPECT_NE(host.GetOpenMultiParameterEditor(1), nullptr);
    EXPECT_EQ(EditorsShown(), 1);

    host.SetEditorOpen(false);
    Pump();
    EXPECT_EQ(host.GetOpenMultiParameterEditor(1), nullptr);
    EXPECT_EQ(EditorsShown(), 0);
}

}  // namespace
