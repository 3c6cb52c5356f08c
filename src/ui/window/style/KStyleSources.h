#pragma once
// Where a style's pack comes from (the module's built-in "kstyle", else "kstyle.krf" beside the
// library) and the actions through which a configuration window hands changed settings to a
// style: apply settings, main colours changed, and repainting the windows of that style.
#include <vector>

#include "core/KString.h"

class KBaseStyle;
class KControl;
class KStyle;
class KWindows;
class KXMLItem;

// The file name of a style pack kept beside the library.
constexpr const char* KStyleFileName = "kstyle.krf";

// Loads the module's built-in style pack into the style; on a KException from that, KFindStyleFile.
void KLoadStyleResource(KStyle& style);
// Loads "kstyle.krf" from the folder of the module's file (the library's own path). The current
// folder is never searched: inside a host it belongs to somebody else. Raises "No style definition
// has been found." when there is no such file; a failure to read the file passes on.
void KFindStyleFile(KStyle& style);
// The same with the folder given.
void KFindStyleFileIn(KStyle& style, const KString& folder);
// The file whose folder KFindStyleFile searches: the module's name, else the library's own path.
KString KStyleModuleFile(KStyle& style);

// Every root window whose style (its own, else the manager's default) is the style has its
// layout updated and is repainted, in list order. A null style means the default style; with
// none, nothing happens.
void KRepaintControlsOfStyle(KWindows* windows, KStyle* style);
void KRepaintControlsOfStyle(const std::vector<KControl*>& roots, KStyle* defaultStyle, KStyle* style);

// The base configuration window's apply: settings into the style, the definition read again,
// accepted set, the style's windows repainted. A KException of the reader passes on before
// accepted is set and before any repaint.
void KApplyBaseStyleSettings(KWindows* windows, KBaseStyle& style, KXMLItem& settings, bool& accepted);
// The four main colours of the style written into its definition as eight hexadecimal digits,
// then as KApplyBaseStyleSettings without settings.
void KApplyStyleMainColors(KWindows* windows, KBaseStyle& style, bool& accepted);
