// Tries each kind of sub-resource load from the addresses the test gives and reports "loaded" or
// "refused" for each. The script given must set window.foreignScriptRan.
var LOAD_WAIT_MS = 10000;

// Settles with "refused" when the load neither succeeds nor fails in time, so that a test never
// hangs on a request that the engine keeps waiting.
function settle(start) {
  return new Promise(function (resolve) {
    var timer = window.setTimeout(function () {
      resolve("refused");
    }, LOAD_WAIT_MS);
    start(function (outcome) {
      window.clearTimeout(timer);
      resolve(outcome);
    });
  });
}

function tryImage(url) {
  return settle(function (done) {
    var image = new Image();
    image.onload = function () { done("loaded"); };
    image.onerror = function () { done("refused"); };
    image.src = url;
  });
}

function tryScript(url) {
  return settle(function (done) {
    var script = document.createElement("script");
    script.onload = function () { done(window.foreignScriptRan ? "loaded" : "refused"); };
    script.onerror = function () { done("refused"); };
    script.src = url;
    document.head.appendChild(script);
  });
}

function tryFetch(url) {
  return settle(function (done) {
    fetch(url).then(function (response) { return response.text(); })
      .then(function () { done("loaded"); }, function () { done("refused"); });
  });
}

function tryXhr(url) {
  return settle(function (done) {
    var request = new XMLHttpRequest();
    request.onload = function () { done(request.responseText ? "loaded" : "refused"); };
    request.onerror = function () { done("refused"); };
    request.open("GET", url);
    request.send();
  });
}

function showRow(label, outcome) {
  var row = document.createElement("tr");
  [label, outcome.image, outcome.script, outcome.fetch, outcome.xhr].forEach(function (text) {
    var cell = document.createElement("td");
    cell.textContent = text;
    row.appendChild(cell);
  });
  document.getElementById("results").appendChild(row);
}

// Resolves to { image, script, fetch, xhr } for urls { image, script, text }, one load at a time
// so that the script's global is its own.
window.tryLoads = function (label, urls) {
  var outcome = {};
  window.foreignScriptRan = false;
  return tryImage(urls.image).then(function (image) {
    outcome.image = image;
    return tryScript(urls.script);
  }).then(function (script) {
    outcome.script = script;
    return tryFetch(urls.text);
  }).then(function (fetched) {
    outcome.fetch = fetched;
    return tryXhr(urls.text);
  }).then(function (xhr) {
    outcome.xhr = xhr;
    showRow(label, outcome);
    return outcome;
  });
};
