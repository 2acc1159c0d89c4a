#pragma once
// The waits that let a page's scripts finish (after each completed document, around its
// processing, after switching scripts) end as soon as the page is quiet: no navigation in
// progress, ready state "complete", no request (XMLHttpRequest, fetch) and no short timer
// (up to 1 s; a short interval until its first tick) of the page pending, and no change of
// the document for the quiet interval — or, for a page that has not changed at all since its
// load event, for the short interval after that event.
// The empty start page (about:blank) is quiet at once.
// The fixed time of each wait stays its upper bound; the fixed-waits option restores the
// full waits.

namespace sdm {

class EmbeddedBrowser;
struct RunFlags;
struct TSettleState;

struct TSettleRule
{
    bool fixedWaits = false;
    int quietMs = 150;
    int staticQuietMs = 40;
    int pollMs = 25;
};

// Injected into every top document at its creation. The probe runs in an isolated world:
// it watches the document for changes and counts what the hooks report. The hooks run in
// the page's own world, where its requests and timers start.
const char *SettleProbeScript();
const char *SettleHooksScript();

// Whether a probe result counts as quiet. Without the probe (no script in that document)
// the time since the document completed stands in for the time since its last change.
bool IsSettled(const TSettleState &state, bool loading, const TSettleRule &rule);

// Waits until the page is quiet, at most upperMs, and less when the round is stopped or
// the program ends. Returns the milliseconds waited.
int WaitSettled(EmbeddedBrowser &browser, int upperMs, const TSettleRule &rule, const RunFlags *flags);

} // namespace sdm
