#pragma once
// The trial query of the operator dialog's user-defined operator: the trial window fed by
// a CustomTrial, behind WindowOpeners::customTrial.

#include "face/WindowOpeners.h"

namespace sdm {

// One trial window per operator dialog: a child of the dialog (the active modal window), so
// that it can be used while the dialog waits and goes when the dialog does. Pressing the
// button again restarts the trial in the same window with the definition as edited now.
// The visual tab stays empty: showing the page needs a browser view widget.
void SetCustomTrialOpener(WindowOpeners &openers);

} // namespace sdm
