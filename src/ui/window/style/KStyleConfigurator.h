#pragma once
// The configuration windows of the styles belong to a higher layer (they keep colour presets), so
// the styles reach them through these two slots, which that layer fills at start-up. An empty
// slot shows nothing: Configure then answers false (nothing changed).
class KBaseStyle;
class KControl;
class KTexturedStyle;

// Shows the window modally over the owner; true when the style was changed.
using KBaseStyleConfigurator = bool (*)(KBaseStyle& style, KControl* owner);
using KTexturedStyleConfigurator = bool (*)(KTexturedStyle& style, KControl* owner);

// [host set-up] Installs the window runner of each style class; each returns the previous one.
KBaseStyleConfigurator KSetBaseStyleConfigurator(KBaseStyleConfigurator configurator);
KTexturedStyleConfigurator KSetTexturedStyleConfigurator(KTexturedStyleConfigurator configurator);
// [user-interface] The installed runners (null when none is installed).
KBaseStyleConfigurator KGetBaseStyleConfigurator();
KTexturedStyleConfigurator KGetTexturedStyleConfigurator();
