/*
 * Holds the JavaScript texts of the plug-in runtime and wraps two of them into function bodies,
 * with their JSON input bound to a variable. The glue script runs in the plug-in's engine and
 * turns every access to `document`, and every request of its HTTP object, into a JSON message to
 * the host through host.page or host.http. The host runs the matching page body in the page, and
 * the JSON answer comes back to be unpacked. Both sides share one tagged encoding: u for
 * undefined, n for null, v for a plain value, d for a non-finite number as text, and r for a
 * reference to a page object.
 */
#include "engine/JsPluginScripts.h"

namespace sdm {

namespace {

// Objects of the page are handed to the plug-in as references "<generation>:<index>" into a
// list kept in the page's window; a new document starts a new generation, so a reference
// to an element of a page that is gone fails instead of finding another element.
const char *kPageOperation = R"JS(
var reg = window.__saldomirPluginRefs;
if (!reg) {
  reg = {gen: String(Math.floor(Math.random() * 1e9)) + String(Date.now()), list: [], map: new Map()};
  Object.defineProperty(window, '__saldomirPluginRefs', {value: reg});
}
function resolve(r) {
  if (r === 'doc') return document;
  var p = String(r).split(':');
  if (p[0] !== reg.gen || !(Number(p[1]) < reg.list.length))
    throw new Error('Объект относится к странице, которой уже нет');
  return reg.list[Number(p[1])];
}
function out(v) {
  if (v === undefined) return {t: 'u'};
  if (v === null) return {t: 'n'};
  var ty = typeof v;
  if (ty === 'string' || ty === 'boolean') return {t: 'v', v: v};
  if (ty === 'number') return isFinite(v) ? {t: 'v', v: v} : {t: 'd', v: String(v)};
  if (v === document) return {t: 'r', r: 'doc', f: false};
  var id = reg.map.get(v);
  if (id === undefined) { id = reg.list.length; reg.list.push(v); reg.map.set(v, id); }
  return {t: 'r', r: reg.gen + ':' + id, f: ty === 'function' || v === document.all};
}
function arg(a) {
  if (a.t === 'u') return undefined;
  if (a.t === 'n') return null;
  if (a.t === 'r') return resolve(a.r);
  if (a.t === 'd') return Number(a.v);
  return a.v;
}
var o = resolve(op.ref);
switch (op.op) {
case 'get':
  if (op.prop === 'parentWindow' && o instanceof Document) return out(o.defaultView);
  return out(o[op.prop]);
case 'set': o[op.prop] = arg(op.value); return out(undefined);
case 'has': return out(op.prop in Object(o));
case 'text': return out(String(o));
case 'call':
  var self = op.self === null ? undefined : resolve(op.self);
  var args = op.args.map(arg);
  if (typeof o === 'function' || o === document.all) return out(Function.prototype.apply.call(o, self, args));
  if (o && typeof o.item === 'function' && args.length) {
    var found = typeof o.namedItem === 'function' && typeof args[0] === 'string' ? o.namedItem(args[0]) : null;
    return out(found !== null ? found : o.item(args[0]));
  }
  throw new TypeError('Объект страницы не является функцией');
}
throw new Error('Неизвестная операция ' + op.op);
)JS";

// Page side of the glue's send, run with rq bound by PageHttpRequestBody. The request is opened
// with async false, so send blocks and status, text and headers are ready when it returns.
// Credentials are passed only when rq.user is not null, which the glue's open sets for an absent
// user. Any exception, whether from open, a header or send, comes back as {error} instead of
// escaping, and the glue's send rethrows it as an Error in the plug-in.
const char *kPageHttpRequest = R"JS(
try {
  var x = new XMLHttpRequest();
  if (rq.user !== null) x.open(rq.method, rq.url, false, rq.user, rq.password);
  else x.open(rq.method, rq.url, false);
  rq.headers.forEach(function (h) { x.setRequestHeader(h[0], h[1]); });
  x.send(rq.body === null ? null : rq.body);
  return JSON.stringify({status: x.status, statusText: x.statusText, text: x.responseText,
                         headers: x.getAllResponseHeaders()});
} catch (e) {
  return JSON.stringify({error: String(e)});
}
)JS";

// The plug-in's `document` is a proxy: every property read, write and call goes to the page
// (host.page) and comes back as a value or as another proxy. What works is what a script in
// the page can do with the same objects: element lookup (getElementById,
// getElementsByTagName, getElementsByName, querySelector), the collections all, forms,
// links, images with index or name (document.all('name') too), values, checked, attributes,
// innerHTML, innerText, outerHTML, click(), submit(), focus(), parentWindow. Functions of the
// plug-in cannot be handed to the page (no event handlers), and enumerating a page object
// with for-in gives nothing.
const char *kHostGlue = R"JS(
(function (host) {
  var proxies = new Map();
  var refs = new WeakMap();
  function pack(v) {
    if (v === undefined) return {t: 'u'};
    if (v === null) return {t: 'n'};
    var ty = typeof v;
    if (ty === 'function' || ty === 'object') {
      var r = refs.get(v);
      if (r !== undefined) return {t: 'r', r: r};
      if (ty === 'function') throw new TypeError('Функцию плагина нельзя передать странице');
      return {t: 'v', v: JSON.parse(JSON.stringify(v))};
    }
    if (ty === 'number' && !isFinite(v)) return {t: 'd', v: String(v)};
    return {t: 'v', v: v};
  }
  function unpack(a) {
    switch (a.t) {
    case 'u': return undefined;
    case 'n': return null;
    case 'd': return Number(a.v);
    case 'r': return proxyFor(a.r, a.f);
    default: return a.v;
    }
  }
  function page(operation) { return unpack(JSON.parse(host.page(JSON.stringify(operation)))); }
  function proxyFor(ref, callable) {
    var p = proxies.get(ref);
    if (p) return p;
    var text = function () { return page({op: 'text', ref: ref}); };
    p = new Proxy(callable ? function () {} : {}, {
      get: function (t, prop) {
        if (typeof prop === 'symbol') return prop === Symbol.toPrimitive ? text : undefined;
        if (prop === 'toString') return text;
        return page({op: 'get', ref: ref, prop: prop});
      },
      set: function (t, prop, value) {
        if (typeof prop === 'symbol') return false;
        page({op: 'set', ref: ref, prop: prop, value: pack(value)});
        return true;
      },
      has: function (t, prop) { return typeof prop !== 'symbol' && page({op: 'has', ref: ref, prop: prop}); },
      apply: function (t, self, args) {
        var s = refs.get(self);
        return page({op: 'call', ref: ref, self: s === undefined ? null : s, args: args.map(pack)});
      }
    });
    proxies.set(ref, p);
    refs.set(p, ref);
    return p;
  }

  // The HTTP request object of getXmlHttp: the XMLHttpRequest methods, run synchronously
  // inside the page (its cookies, its proxy, its origin rules).
  function XmlHttp() {
    this.readyState = 0; this.status = 0; this.statusText = ''; this.responseText = '';
    this.onreadystatechange = null;
    this._headers = []; this._answerHeaders = '';
  }
  XmlHttp.prototype.open = function (method, url, async, user, password) {
    this._method = String(method); this._url = String(url);
    this._user = user === undefined || user === null ? null : String(user);
    this._password = password === undefined || password === null ? '' : String(password);
    this._headers = []; this.status = 0; this.statusText = ''; this.responseText = ''; this._answerHeaders = '';
    this.readyState = 1;
  };
  XmlHttp.prototype.setRequestHeader = function (name, value) {
    if (this.readyState !== 1) throw new Error('setRequestHeader: сначала нужно вызвать open');
    this._headers.push([String(name), String(value)]);
  };
  XmlHttp.prototype.send = function (body) {
    if (this.readyState !== 1) throw new Error('send: сначала нужно вызвать open');
    var answer = JSON.parse(host.http(JSON.stringify({
      method: this._method, url: this._url, user: this._user, password: this._password, headers: this._headers,
      body: body === undefined || body === null ? null : String(body)})));
    if (answer.error !== undefined) throw new Error(answer.error);
    this.status = answer.status; this.statusText = answer.statusText; this.responseText = answer.text;
    this._answerHeaders = answer.headers;
    this.readyState = 4;
    if (typeof this.onreadystatechange === 'function') this.onreadystatechange();
  };
  XmlHttp.prototype.abort = function () { this.readyState = 0; };
  XmlHttp.prototype.getAllResponseHeaders = function () { return this._answerHeaders; };
  XmlHttp.prototype.getResponseHeader = function (name) {
    var lines = this._answerHeaders.split(/\r?\n/);
    for (var i = 0; i < lines.length; i++) {
      var c = lines[i].indexOf(':');
      if (c > 0 && lines[i].slice(0, c).trim().toLowerCase() === String(name).toLowerCase())
        return lines[i].slice(c + 1).trim();
    }
    return null;
  };

  var hosted = ['ShowMessage', 'WaitBrowser', 'Sleep', 'Location', 'Source', 'outerHTML', 'innerText', 'Canceled',
                'TimeOut', 'SetTimeOut', 'AddResponse', 'SaveStrToLogFile', 'Utf8ToAnsi', 'AnsiToUtf8', 'userAgent',
                'Navigate', 'IsDebugMode', 'EnableFrames'];
  var byName = {};
  hosted.forEach(function (name) {
    byName[name.toLowerCase()] = function () { return host.call(name, Array.prototype.slice.call(arguments)); };
  });
  byName.getxmlhttp = function () { return new XmlHttp(); };
  byName.newactivexobject = function (id) {
    if (/^(msxml2|microsoft)\.(server)?xmlhttp(\.\d+\.\d+)?$/i.test(String(id))) return new XmlHttp();
    throw new Error('newActiveXObject: объект "' + id + '" недоступен, программа предлагает только XMLHTTP');
  };
  var external = new Proxy({}, {
    get: function (t, prop) { return typeof prop === 'string' ? byName[prop.toLowerCase()] : undefined; },
    has: function (t, prop) { return typeof prop === 'string' && prop.toLowerCase() in byName; },
    set: function () { return false; }
  });
  return {document: proxyFor('doc', false), external: external};
})
)JS";

} // namespace

// Wraps the operation script in an inner function because it answers with return statements from
// inside its switch; the encoded answer is serialised to JSON. out() registers each new page
// object once, in both list and map, so the same element always yields the same reference and the
// glue's proxy cache hands back the same proxy. A get of parentWindow on a document answers
// defaultView. A call applies a function to the resolved self. A collection with item() tries
// namedItem with a string first and falls back to item, so both document.all('name') and forms[0]
// work. An unknown op falls out of the switch and throws.
QString PageOperationBody(const QString &operationJson)
{
    // operationJson must be the text of a JSON object; it becomes the literal that op is set to.
    return QStringLiteral("var op = ") + operationJson + QStringLiteral(";\nreturn JSON.stringify((function(){")
           + QString::fromUtf8(kPageOperation) + QStringLiteral("})());");
}

// Binds rq to the request that the glue's send built. The page script follows at the top level of
// the function body, so its return statements end it.
QString PageHttpRequestBody(const QString &requestJson)
{
    return QStringLiteral("var rq = ") + requestJson + QStringLiteral(";\n") + QString::fromUtf8(kPageHttpRequest);
}

// The text is a function expression: evaluated in the plug-in's engine and called with the host
// object, it gives {document, external}. external looks names up case-insensitively, so
// External.WaitBrowser and external.waitbrowser reach the same host.call with the listed spelling.
// getXmlHttp and newActiveXObject (for XMLHTTP ids only) return the local XmlHttp object, and
// writes to external are refused. pack copies plain plug-in objects and arrays through JSON,
// passes proxies as their references, and rejects plug-in functions.
QString HostGlueScript() { return QString::fromUtf8(kHostGlue); }

} // namespace sdm
