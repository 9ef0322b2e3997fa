'use strict';
// Text from a unit or from a file the user loads is never markup: every routine that writes into
// a page is fed texts that would create elements if they were taken as HTML, and must show them
// exactly as they are, creating nothing. Only our own fixedMarkup is placed as markup.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { addHeaderFrame, htmlBody } = require('./support/headerframe');
const { pageReply } = require('./support/replies');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js'];
const STACK_SCRIPTS = [...SCRIPTS, 'K57-QMR/scripts/common.js', 'K57-QMR/scripts/stack-view.js'];
const STACK_VIEW = '/html/K57-QMR/stack-view.html';

// Texts a unit register, a reply or a loaded file could hold.
const MARKUP = [
  { name: 'an image with an error handler', text: '<img src=x onerror="window.__pwned=1">' },
  { name: 'a script', text: '<script>window.__pwned=1</script>' },
  { name: 'an svg with a load handler', text: '<svg onload="window.__pwned=1"></svg>' },
  { name: 'a closed element and a bold one', text: '</span><b>VQ0001234</b>' },
  { name: 'entities, which stay as written', text: 'VQ&lt;b&gt; 25&deg;C &infin;' },
];

// Elements these texts would create; none of the pages under test holds one of its own.
const CREATED = 'img, script, svg, b';

function assertNothingCreated(...documents) {
  for (const document of documents) {
    assert.deepEqual([...document.querySelectorAll(CREATED)].map((element) => element.outerHTML), []);
  }
}

async function openBridgedPage(options = {}) {
  const page = await openPage({ scripts: SCRIPTS, ...options });
  page.run('init_qtcomms(function () {})');
  await page.settle();
  return page;
}

// Each writer puts `text` into the page its own way and returns what the user sees: the text
// shown, the element it is in, and every document of the screen.
const WRITERS = [
  {
    name: 'a translate result\'s innerHTML, on a reply',
    async write(text) {
      const page = await openBridgedPage({ body: '<span id="serial"></span>' });
      page.window.unitText = text;
      page.run(`var specs = { elements: [{ id: 'serial', page: 0x41,
        translate: function () { return { innerHTML: unitText }; } }] };
        data_received_cb = data_received_common;`);
      page.bridge.emit('replyrecvd', pageReply(0x41));
      return { page, element: page.byId('serial'), shown: page.byId('serial').textContent };
    },
  },
  {
    name: 'a translate result\'s innerHTML and tooltip, recomputed directly',
    async write(text) {
      const page = await openBridgedPage({ body: '<table><tr><td id="vendor"></td></tr></table>' });
      page.window.unitText = text;
      page.run(`translateSpecsElement({ id: 'vendor', page: 0x38,
        translate: function () { return { innerHTML: unitText, tooltip: unitText }; } })`);
      const element = page.byId('vendor');
      assert.equal(element.title, text, 'the tooltip is the text itself');
      return { page, element, shown: element.textContent };
    },
  },
  {
    name: 'the host\'s setproperty',
    async write(text) {
      const page = await openBridgedPage({ body: '<span id="title"></span>' });
      page.bridge.emit('setproperty', 'title', text);
      return { page, element: page.byId('title'), shown: page.byId('title').textContent };
    },
  },
  {
    name: 'the debug-comms line, from updatemoduledata and info_msg',
    async write(text) {
      const page = await openBridgedPage({ body: '<div id="serial_data"></div>', local: { show_debug_comms: 'true' } });
      const line = page.byId('serial_data');
      page.bridge.emit('updatemoduledata', text);
      assert.equal(line.textContent, text, 'updatemoduledata');
      page.bridge.emit('info_msg', 'Attempting Connection...');
      page.bridge.emit('info_msg', text);
      return { page, element: line, shown: line.textContent };
    },
  },
  {
    name: 'setElementContent, as a register grid cell from a loaded snapshot',
    async write(text) {
      const page = await openPage({ scripts: SCRIPTS, body: '<table><tr><td id="65"></td></tr></table>' });
      page.window.snapshot = JSON.stringify({ I2CData: { local: [[null, [text]]] } });
      page.run('setElementContent(document.getElementById("65"), JSON.parse(snapshot).I2CData.local[0][1][0])');
      return { page, element: page.byId('65'), shown: page.byId('65').textContent };
    },
  },
  {
    name: 'the header\'s port list',
    async write(text) {
      const page = await openBridgedPage({ path: STACK_VIEW, body: '<div id="remote_statistics"></div>' });
      const header = addHeaderFrame(page);
      page.bridge.emit('ports_updated', JSON.stringify({ selected: text, baudrate: '115200', ports: ['<None>', text] }));
      const menu = header.byId('ports');
      assert.deepEqual([...menu.options].map((option) => option.text), ['<None>', text]);
      assert.equal(menu.value, text, 'the port is selected by its name');
      return { page, element: menu.options[1], shown: menu.options[1].text, documents: [header.document] };
    },
  },
];

describe('unit and file text is shown as text by every routine that writes into a page', () => {
  for (const writer of WRITERS) {
    describe(writer.name, () => {
      for (const { name, text } of MARKUP) {
        test(name, async () => {
          const { page, element, shown, documents = [] } = await writer.write(text);
          assert.equal(shown, text);
          assert.equal(element.children.length, 0, 'no element inside');
          assertNothingCreated(page.document, ...documents);
          assert.deepEqual(page.errors.map(String), []);
        });
      }
    });
  }
});

// A crafted snapshot: the register cache as a loaded file gives it, shown in offline mode.
function snapshotCache(cells) {
  const space = () => new Array(128).fill(null);
  const cache = { local: [space(), space(), space()], remote: [space(), space(), space()] };
  for (const [page, pageCells] of Object.entries(cells)) cache.local[0][page] = pageCells;
  return JSON.stringify(cache);
}

const STACK_PAGES = [0x38, 0x39, 0x40, 0x41, 0x42, 0x43, 0x58, 0x59, 0x60, 0x62, 0x46, 0x47, 0x48, 0x49,
  0x4A, 0x4C, 0x4E, 0x50, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6C, 0x6E, 0x70];

// Every register of the stack's pages holds `text`, apart from the cards' part numbers given.
function markupStack(text, partNumbers = {}) {
  return snapshotCache(Object.fromEntries(STACK_PAGES.map((page) => {
    const cells = new Array(256).fill(text);
    if (partNumbers[page]) cells[0x01] = partNumbers[page];
    return [page, cells];
  })));
}

function shownTiles(page) {
  return Object.fromEntries([...page.document.querySelectorAll("[id*='_slot'][id$='_type']")]
    .filter((text) => text.parentElement.style.visibility !== 'hidden')
    .map((text) => [text.id, text.textContent]));
}

async function openSnapshotStack(cache) {
  const page = await openPage({ path: STACK_VIEW, body: htmlBody('K57-QMR/stack-view.html'),
    scripts: STACK_SCRIPTS, session: { offline_mode: 'true', i2c: cache } });
  await page.settle();
  return { page, header: addHeaderFrame(page) };
}

describe('the stack view shows only its own texts, whatever a loaded snapshot holds', () => {
  const cases = [
    { name: 'every register holds the text', partNumbers: {}, tiles: {} },
    {
      name: 'the cards\' part numbers are real, every other register holds the text',
      partNumbers: { 0x4C: '16', 0x46: '18', 0x6C: '16', 0x66: '18' },
      tiles: {
        local_slot1_card2_type: 'MS2 - EX', local_slot2_card1_type: 'LS1 - DX',
        remote_slot1_card2_type: 'MS2 - EX', remote_slot2_card1_type: 'LS1 - DX',
      },
    },
  ];
  for (const { name, partNumbers, tiles } of cases) {
    describe(name, () => {
      for (const { name: markupName, text } of MARKUP) {
        test(markupName, async () => {
          const { page, header } = await openSnapshotStack(markupStack(text, partNumbers));
          assert.equal(page.byId('local_motherboard_header').textContent, 'QMR', 'the tiles were filled');
          assert.deepEqual(shownTiles(page), tiles);
          assert.deepEqual(['outbound_link1_loss', 'inbound_link1_loss'].map((id) => page.byId(id).textContent),
            ['ND dB', 'ND dB'], 'no reading, no loss');
          // Registers of zeros give the same screen: the snapshot's text adds nothing to it.
          const zeros = await openSnapshotStack(markupStack('00', partNumbers));
          assert.equal(page.document.body.textContent, zeros.page.document.body.textContent);
          assertNothingCreated(page.document, header.document);
          assert.deepEqual(page.errors.map(String), []);
        });
      }
    });
  }
});

describe('our own fixed markup', () => {
  test('fixedMarkup is placed as markup, by translate results and by setElementContent', async () => {
    const page = await openBridgedPage({ body: '<span id="lamp"></span><span id="note"></span>' });
    page.run(`translateSpecsElement({ id: 'lamp', page: 0x42,
      translate: function () { return { innerHTML: fixedMarkup\`<i class="fa fa-check"></i> OK\` }; } });
      setElementContent(document.getElementById('note'), fixedMarkup\`<b>25 °C</b>\`);`);
    assert.equal(page.byId('lamp').innerHTML, '<i class="fa fa-check"></i> OK');
    assert.equal(page.byId('note').querySelector('b').textContent, '25 °C');
  });

  test('only a template literal without values is taken', async () => {
    const page = await openBridgedPage({ body: '<span id="x"></span>' });
    page.window.unitText = MARKUP[0].text;
    const refused = [
      'fixedMarkup(unitText)',
      'fixedMarkup`<b>${unitText}</b>`',
      'fixedMarkup([unitText])',
    ];
    for (const code of refused) {
      assert.throws(() => page.run(code), (error) => error.name === 'TypeError' &&
        error.message.startsWith('fixedMarkup takes a template literal without values'), code);
    }
  });

  test('a look-alike object from a file is not markup', async () => {
    const page = await openBridgedPage({ body: '<span id="x"></span>' });
    page.window.fileText = JSON.stringify({ html: MARKUP[0].text });
    page.run('setElementContent(document.getElementById("x"), JSON.parse(fileText))');
    assert.equal(page.byId('x').textContent, '[object Object]');
    assertNothingCreated(page.document);
  });

  test('numbers and an empty result show as text, as they always did', async () => {
    const page = await openBridgedPage({ body: '<span id="x">old</span>' });
    const shown = [3.5, 0, '', null].map((value) => {
      page.window.value = value;
      page.run('setElementContent(document.getElementById("x"), value)');
      return page.byId('x').textContent;
    });
    assert.deepEqual(shown, ['3.5', '0', '', '']);
  });
});
