'use strict';
// jsdom does not load another document when a page sets location.href or reloads; it only
// reports "not implemented". This records instead where a page window was sent, in order:
// each address as text, and "reload" for a reload.
const path = require('node:path');
const idlUtils = require('jsdom/lib/jsdom/living/generated/utils.js');

// whatwg-url comes with jsdom; take the copy jsdom itself uses.
const jsdomDir = path.dirname(require.resolve('jsdom/package.json'));
const { serializeURL } = require(require.resolve('whatwg-url', { paths: [jsdomDir] }));

function recordNavigation(window) {
  const visits = [];
  const location = idlUtils.implForWrapper(window.location);
  location._locationObjectNavigate = (url) => {
    visits.push(serializeURL(url));
  };
  location.reload = () => {
    visits.push('reload');
  };
  return visits;
}

module.exports = { recordNavigation };
