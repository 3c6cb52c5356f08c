#pragma once
// KDocumentationWriter: writes one HTML page that documents a window or a control with everything
// below it: pictures cut out of the window's back buffer, headings and texts from the help
// descriptions, a section per control type and the documentation source files.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/KString.h"

class KBitmap;
class KCaptionButton;
class KControl;
class KStream;

class KDocumentationWriter
{
public:
    // A case-insensitive map from a control-type name to its block text: 32 buckets by the
    // name's HashNoCase, each sorted by name; written in bucket order.
    class TypeMap
    {
    public:
        static constexpr int32_t BucketCount = 32;
        bool Contains(const KString& name) const;
        // Nothing when the name is there already.
        void Insert(const KString& name, const KString& block);
        int32_t Count() const { return count_; }
        void Clear();
        // The blocks in bucket order, each bucket in name order.
        std::vector<std::pair<KString, KString>> Entries() const;

    private:
        std::vector<std::pair<KString, KString>> buckets_[BucketCount];
        int32_t count_ = 0;
    };

    // The file that marks an images folder as ours: only a folder that holds it is ever deleted.
    static constexpr const char* ImagesMarkerFile = ".kdocumentation-images";

    // [user-interface] Writes the page of the control and its pictures. Failures (KException) end
    // the run and are shown over the control; the page keeps what was written.
    static void WritePage(KControl* control, const KString& pagePath);
    // [user-interface] The control's block and those of its children, depth first.
    static void WriteControl(KControl* control, KStream& stream, const KBitmap& windowBitmap,
                             const KString& imagesFolder, TypeMap& types);
    // [user-interface] The control's picture cut out of the window bitmap as PNG in the folder; the
    // file name (no folder), or empty when the window bitmap is empty.
    static KString SaveControlSnapshot(KControl* control, const KBitmap& windowBitmap, const KString& folder);
    // [user-interface] The picture of one caption button of the control; the file name.
    static KString RenderControlImage(KControl* control, KCaptionButton* button, const KBitmap& windowBitmap,
                                      const KString& folder);
    // Copies the file's bytes into the stream when the file exists.
    static void AppendFile(const KString& path, KStream& stream);

    // The free picture name in the folder: base + ".png", else base + "0".."999" + ".png" (the
    // last one is reused when all exist).
    static KString ChooseImageName(const KString& folder, const KString& base);

    // What the page reads of a control beyond KControl's own state, kept in its tag table.
    // Documented: set by default; clear hides the control and everything below it.
    static void SetDocumented(KControl* control, bool on);
    static bool IsDocumented(const KControl* control);
    // Composite controls (containers, editors) get a heading of their own.
    static void SetGroup(KControl* control, bool on);
    static bool IsGroup(const KControl* control);
    // The panels a style adds to captions are left out.
    static void SetCaptionPanel(KControl* control, bool on);
    static bool IsCaptionPanel(const KControl* control);
    // The plug-in's editor control: its title is the module's name.
    static void SetPluginEditor(KControl* control, bool on);
    static bool IsPluginEditor(const KControl* control);

    // The folder of the documentation source files ("GENDOC_*.txt").
    static KString GetSourceFolder();
    static void SetSourceFolder(const KString& folder);
    // The folder the "Generate documentation" dialog starts in.
    static KString GetOutputFolder();
    static void SetOutputFolder(const KString& folder);
};

// [user-interface] The click handler of a window's "Help" caption button: with Ctrl, Alt and Shift
// all held it asks for a page file and writes the window's page; otherwise it shows the help.
void KGenerateDocumentation(KControl* window);
