#pragma once
// The colour buttons of the editors that edit colours in place (the value-to-colour editor, the
// areas editor): each is a button that shows a colour bound to the edited one and posts its notify
// event when the user changed that colour. The factory makes them: by default a colour select
// button (a click opens the colour selection window); tests may install another.
#include "core/KString.h"

class KColorButton;
class KControl;

using KColorButtonFactory = KColorButton* (*)(KControl* parent, const KString& id);

// [host set-up] Installs the factory (null: the colour select button); returns the previous one.
KColorButtonFactory KSetColorButtonFactory(KColorButtonFactory factory);
// [user-interface] A new colour button, a child of parent, through the installed factory.
KColorButton* KCreateColorButton(KControl* parent, const KString& id);
