/*
 * Makes a page's waits end as soon as its scripts go quiet. Two scripts are injected into each top
 * document. The hooks wrap the page's XMLHttpRequest.send, fetch, short setTimeout and
 * setInterval, so that each start dispatches a busy event and each end an idle event. The probe
 * counts those events and stamps the time of every document mutation. WaitSettled polls the
 * browser's probe result, asks IsSettled whether it counts as quiet, and never waits past its
 * fixed upper bound.
 */
#include "engine/SettleWait.h"

#include "engine/EmbeddedBrowser.h"
#include "util/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace sdm {

// Installs only once per document, since the window.__sdmSettle check turns a second injection
// into a no-op. pending rises on each busy event and falls on each idle one, never below zero, and
// last holds the time of the latest mutation or event. changedAfterLoad is set only by a change
// made after the task that ran the load handlers; the zero-delay timer marks that task as over.
const char *SettleProbeScript()
{
    return R"JS((function () {
  if (window.__sdmSettle) return;
  var s = { pending: 0, last: performance.now(), loadAt: 0, loadTaskOver: false, changedAfterLoad: false };
  window.__sdmSettle = s;
  var touch = function () { s.last = performance.now(); if (s.loadTaskOver) s.changedAfterLoad = true; };
  // What the load event's handlers change at once belongs to the load; a change in a later
  // task (a timer, an answer, an event) is the page at work.
  window.addEventListener('load', function () {
    s.loadAt = performance.now();
    setTimeout(function () { s.loadTaskOver = true; }, 0);
  }, true);
  try {
    new MutationObserver(touch).observe(document,
      { subtree: true, childList: true, attributes: true, characterData: true });
  } catch (e) {}
  document.addEventListener('__sdm_busy', function () { s.pending++; touch(); }, true);
  document.addEventListener('__sdm_idle', function () { if (s.pending > 0) s.pending--; touch(); }, true);
})();)JS";
}

// Each busy is paired with at most one idle. XMLHttpRequest uses the done flag, so loadend and a
// throwing send do not both count. fetch goes idle on either outcome, a timer when it fires or is
// cleared, and an interval on its first tick or its clearing. Timers with a non-function callback
// or a delay over 1000 ms pass through uncounted; setTimeout(fn, 500) counts as busy until just
// before fn runs.
const char *SettleHooksScript()
{
    return R"JS((function () {
  var d = document;
  var busy = function () { d.dispatchEvent(new Event('__sdm_busy')); };
  var idle = function () { d.dispatchEvent(new Event('__sdm_idle')); };
  var X = window.XMLHttpRequest;
  if (X && X.prototype && X.prototype.send) {
    var send = X.prototype.send;
    X.prototype.send = function () {
      var done = false;
      var end = function () { if (!done) { done = true; idle(); } };
      busy();
      this.addEventListener('loadend', end);
      try { return send.apply(this, arguments); } catch (e) { end(); throw e; }
    };
  }
  if (window.fetch) {
    var f = window.fetch;
    window.fetch = function () {
      busy();
      try {
        return f.apply(this, arguments).then(function (r) { idle(); return r; },
                                             function (e) { idle(); throw e; });
      } catch (e) { idle(); throw e; }
    };
  }
  var st = window.setTimeout, ct = window.clearTimeout, live = {};
  window.setTimeout = function (fn, ms) {
    if (typeof fn !== 'function' || (+ms || 0) > 1000) return st.apply(window, arguments);
    var args = Array.prototype.slice.call(arguments, 2), id;
    busy();
    id = st.call(window, function () {
      if (live[id]) { delete live[id]; idle(); }
      return fn.apply(window, args);
    }, ms);
    live[id] = true;
    return id;
  };
  window.clearTimeout = function (id) {
    if (live[id]) { delete live[id]; idle(); }
    return ct.apply(window, arguments);
  };
  // A short interval counts until its first tick: what it changes from then on keeps the
  // document from being quiet.
  var si = window.setInterval, ci = window.clearInterval, first = {};
  window.setInterval = function (fn, ms) {
    if (typeof fn !== 'function' || (+ms || 0) > 1000) return si.apply(window, arguments);
    var args = Array.prototype.slice.call(arguments, 2), id;
    busy();
    id = si.call(window, function () {
      if (first[id]) { delete first[id]; idle(); }
      return fn.apply(window, args);
    }, ms);
    first[id] = true;
    return id;
  };
  window.clearInterval = function (id) {
    if (first[id]) { delete first[id]; idle(); }
    return ci.apply(window, arguments);
  };
})();)JS";
}

// Example with the default rule (quiet 150 ms, static 40 ms): a probed page with no change since
// its load event and sinceLoadMs 45 is quiet. The same page with one later change needs quietMs of
// at least 150. A page that is loading, is not complete or has anything pending is never quiet.
bool IsSettled(const TSettleState &state, bool loading, const TSettleRule &rule)
{
    if (loading || !state.complete || state.pending != 0)
        return false;
    // A document that has not changed since its load event (and has nothing pending) is a
    // static page: it needs only the short interval after that event.
    const bool staticPage = state.probed && !state.changedAfterLoad && state.sinceLoadMs >= rule.staticQuietMs;
    return staticPage || state.quietMs >= rule.quietMs;
}

int WaitSettled(EmbeddedBrowser &browser, int upperMs, const TSettleRule &rule, const RunFlags *flags)
{
    QElapsedTimer t;
    t.start();
    if (rule.fixedWaits) {
        Wait(upperMs, flags);
        return int(t.elapsed());
    }
    auto ended
        = [&] { return (flags && (flags->stopRequested || flags->terminating)) || QCoreApplication::closingDown(); };
    // The empty start page has no scripts to wait for.
    if (!browser.IsLoading() && browser.Url() == QStringLiteral("about:blank"))
        return int(t.elapsed());
    while (!ended()) {
        const qint64 left = upperMs - t.elapsed();
        if (left <= 0)
            break;
        // The loading test comes first, so no probe runs during a navigation.
        if (!browser.IsLoading() && IsSettled(browser.ProbeSettle(), browser.IsLoading(), rule))
            break;
        // Sleeps one poll step but never past the bound: with pollMs 25, upperMs 1000 and 990 ms
        // already elapsed, it waits 10 ms.
        Wait(int(qMin<qint64>(rule.pollMs, upperMs - t.elapsed())), flags);
    }
    return int(t.elapsed());
}

} // namespace sdm
