'use strict';
// Puts the QMR header into a screen opened with openPage the way the screens carry it: a frame
// "headerQMR" whose document holds the body of header.html and runs header.js, so that the
// header's window.parent is the screen. The frame's timers run on the screen's fake clock, and
// errors thrown in the frame land in page.errors.
const { scriptText } = require('./pagewindow');

// The markup of an HTML file's body without its script elements (tests run the scripts).
function htmlBody(relative) {
  const html = scriptText(relative);
  const match = /<body[^>]*>([\s\S]*)<\/body>/.exec(html);
  if (!match) throw new Error(`${relative} has no body`);
  return match[1].replace(/<script\b[\s\S]*?<\/script>/g, '');
}

function addHeaderFrame(page) {
  const frame = page.document.createElement('iframe');
  frame.id = 'headerQMR';
  frame.className = 'ribbon-iframe';
  page.document.body.prepend(frame);
  const window = frame.contentWindow;
  page.clock.install(window);
  window.addEventListener('error', (event) => page.errors.push(event.error || event.message));
  window.document.body.innerHTML = htmlBody('K57-QMR/header.html');
  window.eval(scriptText('scripts/screens.js'));
  window.eval(scriptText('K57-QMR/scripts/header.js'));
  return {
    frame,
    window,
    document: window.document,
    byId: (id) => window.document.getElementById(id),
    run: (code) => window.eval(code),
  };
}

module.exports = { addHeaderFrame, htmlBody };
