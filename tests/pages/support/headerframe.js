'use strict';
// Puts a board's header (the QMR one unless told) into a screen opened with openPage the way the
// screens carry it: a frame ("headerQMR" for the QMR) whose document holds the body of the
// header's markup and runs its scripts, so that the header's window.parent is the screen. The frame's timers run on the screen's fake clock, and
// errors thrown in the frame land in page.errors.
const { scriptText } = require('./pagewindow');

// The markup of an HTML file's body without its script elements (tests run the scripts).
function htmlBody(relative) {
  const html = scriptText(relative);
  const match = /<body[^>]*>([\s\S]*)<\/body>/.exec(html);
  if (!match) throw new Error(`${relative} has no body`);
  return match[1].replace(/<script\b[\s\S]*?<\/script>/g, '');
}

// The ribbons of the three boards: frame id, markup, and the scripts their markup loads.
const RIBBONS = {
  QMR: { frameId: 'headerQMR', html: 'K57-QMR/header.html', scripts: ['scripts/timeline.js', 'K57-QMR/scripts/header.js'] },
  QMS2: { frameId: 'headerQMS2', html: 'K57-QMS2/QMS-header.html',
    scripts: ['K57-QMS2/scripts/QMS-header.js', 'scripts/timeline.js', 'K57-QMR/scripts/header.js'] },
  XFP: { frameId: 'headerXFP', html: 'K57-XFP/XFP-header.html',
    scripts: ['K57-XFP/scripts/XFP-header.js', 'scripts/timeline.js', 'K57-QMR/scripts/header.js'] },
};

function addHeaderFrame(page, ribbon = RIBBONS.QMR) {
  const frame = page.document.createElement('iframe');
  frame.id = ribbon.frameId;
  frame.className = 'ribbon-iframe';
  page.document.body.prepend(frame);
  const window = frame.contentWindow;
  page.clock.install(window);
  window.addEventListener('error', (event) => page.errors.push(event.error || event.message));
  window.document.body.innerHTML = htmlBody(ribbon.html);
  window.eval(scriptText('scripts/screens.js'));
  for (const script of ribbon.scripts) window.eval(scriptText(script));
  return {
    frame,
    window,
    document: window.document,
    byId: (id) => window.document.getElementById(id),
    run: (code) => window.eval(code),
  };
}

module.exports = { addHeaderFrame, htmlBody, RIBBONS };
