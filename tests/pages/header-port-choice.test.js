'use strict';
// The port choice in every board's ribbon: with no port chosen the ribbon says so beside the
// connection lamp and the port chooser opens by itself once a session; a port the program chose
// by itself as the only unit port is named with the reason; either note goes once the technician
// chooses.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { addHeaderFrame, RIBBONS } = require('./support/headerframe');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js', 'scripts/qtcomms.js'];
const SCREEN_OF = {
  QMR: '/html/K57-QMR/stack-view.html',
  QMS2: '/html/K57-QMS2/main-view.html',
  XFP: '/html/K57-XFP/XFP-main-view.html',
};
const NO_PORT_NOTE = 'No port chosen \u2014 choose the unit\'s port';

async function openScreen(board, { session = {} } = {}) {
  const page = await openPage({ path: SCREEN_OF[board], scripts: SCRIPTS, session });
  page.run('init_qtcomms(function () {})');
  await page.settle();
  const header = addHeaderFrame(page, RIBBONS[board]);
  return { page, header };
}

function portList(selected, ports, extra = {}) {
  return JSON.stringify({ selected, baudrate: '115200', ports, ...extra });
}

function choose(header, value) {
  const menu = header.byId('ports');
  menu.value = value;
  menu.dispatchEvent(new header.window.Event('change', { bubbles: true }));
}

// What the technician sees of the port choice.
function shown(header) {
  const note = header.byId('port-note');
  return {
    note: note.classList.contains('hidden') ? '' : note.textContent,
    chooserOpen: !header.byId('settings').classList.contains('hidden'),
    menu: header.byId('ports').value,
  };
}

describe('port note and chooser at the first list', () => {
  const CASES = [
    { name: 'a module whose project names no port', selected: '', ports: ['<None>', 'COM1', 'COM3'],
      extra: { kinds: { COM1: 'uart', COM3: 'simulated' }, chosenAutomatically: false },
      expected: { note: NO_PORT_NOTE, chooserOpen: true, menu: '<None>' } },
    { name: '"<None>" chosen', selected: '<None>', ports: ['<None>'],
      extra: { kinds: {}, chosenAutomatically: false },
      expected: { note: NO_PORT_NOTE, chooserOpen: true, menu: '<None>' } },
    { name: 'the only unit port chosen by the program', selected: 'COM3', ports: ['<None>', 'COM1', 'COM3'],
      extra: { kinds: { COM1: 'uart', COM3: 'usb' }, chosenAutomatically: true },
      expected: { note: 'COM3 chosen: the only USB/ACM or simulated port', chooserOpen: false, menu: 'COM3' } },
    { name: 'a port chosen by hand', selected: 'COM3', ports: ['<None>', 'COM3'],
      extra: { kinds: { COM3: 'usb' }, chosenAutomatically: false },
      expected: { note: '', chooserOpen: false, menu: 'COM3' } },
    { name: 'a list without kinds (an older host)', selected: 'COM3', ports: ['<None>', 'COM3'], extra: {},
      expected: { note: '', chooserOpen: false, menu: 'COM3' } },
  ];
  for (const board of Object.keys(SCREEN_OF)) {
    for (const c of CASES) {
      test(`${board}: ${c.name}`, async () => {
        const { page, header } = await openScreen(board);
        page.bridge.emit('ports_updated', portList(c.selected, c.ports, c.extra));
        assert.deepEqual(shown(header), c.expected);
        assert.deepEqual(page.errors, []);
      });
    }
  }
});

describe('port note over a session', () => {
  test('choosing a port by hand ends the note and closes nothing the technician opened', async () => {
    const { page, header } = await openScreen('QMR');
    page.bridge.emit('ports_updated', portList('', ['<None>', 'COM3', 'COM4']));
    assert.equal(shown(header).note, NO_PORT_NOTE);
    choose(header, 'COM4');
    assert.deepEqual(shown(header), { note: '', chooserOpen: true, menu: 'COM4' });
    assert.deepEqual(page.bridge.callsOf('update_port_selection'), [['COM4']]);
    // Back to "<None>" by hand: the ribbon says again that no port is chosen.
    choose(header, '<None>');
    assert.equal(shown(header).note, NO_PORT_NOTE);
  });

  test('the chooser that opened by itself closes when the program chooses the only unit port', async () => {
    const { page, header } = await openScreen('QMR');
    page.bridge.emit('ports_updated', portList('', ['<None>'], { kinds: {}, chosenAutomatically: false }));
    assert.equal(shown(header).chooserOpen, true);
    page.bridge.emit('ports_updated', portList('COM3', ['<None>', 'COM3'],
      { kinds: { COM3: 'simulated' }, chosenAutomatically: true }));
    assert.deepEqual(shown(header),
      { note: 'COM3 chosen: the only USB/ACM or simulated port', chooserOpen: false, menu: 'COM3' });
  });

  test('a chooser the technician opened stays open when the program chooses', async () => {
    const { page, header } = await openScreen('QMR');
    page.bridge.emit('ports_updated', portList('', ['<None>']));
    header.byId('settings-button').click(); // closes the one that opened by itself
    header.byId('settings-button').click(); // and opens it again, the technician's now
    page.bridge.emit('ports_updated', portList('COM3', ['<None>', 'COM3'], { chosenAutomatically: true }));
    assert.equal(shown(header).chooserOpen, true);
  });

  test('the chooser opens by itself once a session, not again on the next screen', async () => {
    const first = await openScreen('QMR');
    first.page.bridge.emit('ports_updated', portList('', ['<None>']));
    assert.equal(shown(first.header).chooserOpen, true);
    const session = { ...first.page.session() };

    const next = await openScreen('QMS2', { session });
    next.page.bridge.emit('ports_updated', portList('', ['<None>']));
    assert.deepEqual(shown(next.header), { note: NO_PORT_NOTE, chooserOpen: false, menu: '<None>' });
  });

  test('a port name is shown as text, never as markup', async () => {
    const { page, header } = await openScreen('QMR');
    const name = '<img src=x onerror="window.injected=1">';
    page.bridge.emit('ports_updated', portList(name, ['<None>', name], { chosenAutomatically: true }));
    const note = header.byId('port-note');
    assert.equal(note.textContent, `${name} chosen: the only USB/ACM or simulated port`);
    assert.equal(note.children.length, 0);
  });

  test('offline mode says nothing about ports and opens nothing', async () => {
    const { page, header } = await openScreen('QMR', { session: { offline_mode: 'true' } });
    // The bridge client drops lists while offline; the ribbon must not speak even when handed one.
    page.run('portinfo = { selected: "", ports: ["<None>"] }');
    header.run('showPortList(window.parent.portinfo)');
    assert.deepEqual(shown(header), { note: '', chooserOpen: false, menu: '<None>' });
  });
});
