import test from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { JSDOM } from 'jsdom';
import { parse } from 'parse5';

import { buildHelp } from '../../view/help.js';

const IDS = [
  'start',
  'rating',
  'question',
  'weight',
  'reading',
  'legacy',
  'decisive',
  'robustness',
  'indicators',
  'shared-sources',
  'team',
  'flags',
  'enter-evidence',
  'not',
  'sources',
];
const PARAGRAPHS = [7, 2, 3, 6, 1, 2, 2, 3, 3, 3, 5, 2, 2, 1, 5];

function built() {
  const dom = new JSDOM('<!doctype html><body><main id="help"><p>earlier page</p></main></body>');
  const container = dom.window.document.getElementById('help');
  buildHelp(container);
  return container;
}

test('the help has its title, a Sections list of links in order, and a section for each', () => {
  const container = built();
  const [title, nav, ...sections] = container.children;
  assert.equal(title.localName, 'h1');
  assert.equal(title.textContent, 'Veradin Help');
  assert.equal(nav.localName, 'nav');
  assert.equal(nav.getAttribute('aria-label'), 'Sections');

  const links = [...nav.querySelectorAll('ul > li > a')];
  assert.deepEqual(
    links.map((link) => link.getAttribute('href')),
    IDS.map((id) => `#help-${id}`),
  );
  assert.equal(links[3].textContent, 'The weight of evidence row');
  assert.equal(links[7].textContent, 'How solid is the lead?');
  assert.equal(links[9].textContent, 'Which sources does the lead rest on?');
  assert.equal(links.at(-1).textContent, 'Sources');

  assert.deepEqual(
    sections.map((section) => [section.localName, section.id, section.dataset.help]),
    IDS.map((id) => ['section', `help-${id}`, id]),
  );
  sections.forEach((section, index) => {
    const [heading, ...rest] = section.children;
    assert.equal(heading.localName, 'h2');
    assert.equal(heading.textContent, links[index].textContent, 'the link names its section');
    const paragraphs = rest.filter((child) => child.localName === 'p');
    assert.equal(paragraphs.length, PARAGRAPHS[index], section.id);
    for (const paragraph of paragraphs) {
      assert.equal(paragraph.children.length, 0, 'plain text only');
      assert.notEqual(paragraph.textContent.trim(), '');
    }
  });
  assert.equal(
    container.textContent.includes('earlier page'),
    false,
    'earlier content is replaced',
  );
});

test('the decibans-to-odds table follows the six paragraphs of the weight section, and only there', () => {
  const container = built();
  const tables = [...container.querySelectorAll('table')];
  assert.equal(tables.length, 1);
  const [table] = tables;
  assert.equal(table.className, 'db-odds');
  assert.equal(table.closest('section').id, 'help-weight');
  assert.equal(table.parentElement.lastElementChild, table);
  assert.equal(table.previousElementSibling.localName, 'p');

  const [header, ...rows] = [...table.rows];
  assert.deepEqual(
    [...header.cells].map((cell) => [cell.localName, cell.scope, cell.textContent]),
    [
      ['th', 'col', 'Behind by'],
      ['th', 'col', 'Odds against'],
    ],
  );
  assert.deepEqual(
    rows.map((row) => [...row.cells].map((cell) => `${cell.localName}:${cell.textContent}`)),
    [
      ['td:0 dB', 'td:even'],
      ['td:1 dB', 'td:1.25 to 1 (just perceptible)'],
      ['td:3 dB', 'td:2 to 1'],
      ['td:5 dB', 'td:about 3 to 1'],
      ['td:10 dB', 'td:10 to 1'],
      ['td:20 dB', 'td:100 to 1'],
      ['td:30 dB', 'td:1000 to 1'],
    ],
  );
});

test('the texts the help quotes stand word for word', () => {
  const container = built();
  const paragraphs = (id) =>
    [...container.querySelectorAll(`#help-${id} > p`)].map((p) => p.textContent);

  const question = paragraphs('question');
  assert.equal(question[0], 'If this hypothesis were true, how expected would this item be?');
  assert.equal(
    question[1],
    'Very unexpected (1); Unexpected (2); No bearing (3); Expected (4); Very expected (5); Not applicable (N).',
  );
  assert.deepEqual(
    paragraphs('start')
      .slice(1)
      .map((text) => text.slice(0, 3)),
    ['1. ', '2. ', '3. ', '4. ', '5. ', '6. '],
  );
  assert.equal(
    paragraphs('weight')[5],
    "Diagnosticity is the spread of a row's decibans across the hypotheses: a row that says the same about every hypothesis scores zero, whatever it says.",
  );
  assert.match(
    paragraphs('legacy')[0],
    /^The Inconsistency Score is computed exactly as PARC ACH computed it: /,
  );
  assert.match(
    paragraphs('decisive')[0],
    /^The button removes each evidence row in turn, .* Rows that change the leader are marked in the matrix\.$/,
  );
  for (const number of [
    '0.05',
    '0.25',
    '0.5',
    '0.75',
    '0.95',
    '10 dB',
    '3 dB',
    '1.8 dB',
    '2.8 dB',
  ]) {
    assert.ok(paragraphs('weight').join(' ').includes(number), number);
  }
});

test('the help page loads the boot script before any style sheet and has an empty #help', async () => {
  const html = await readFile(new URL('../../help.html', import.meta.url), 'utf8');
  const elements = [];
  const walk = (node) => {
    if (node.tagName) elements.push(node);
    for (const child of node.childNodes ?? []) walk(child);
  };
  walk(parse(html));
  const attr = (node, name) => node.attrs.find((a) => a.name === name)?.value;
  const head = elements.filter((node) => ['script', 'link', 'title'].includes(node.tagName));
  assert.deepEqual(
    head.map((node) => [
      node.tagName,
      attr(node, 'type') ?? attr(node, 'rel') ?? '',
      attr(node, 'src') ?? attr(node, 'href') ?? '',
    ]),
    [
      ['script', '', 'theme-boot.js'],
      ['title', '', ''],
      ['script', 'module', 'help-main.js'],
      ['link', 'modulepreload', 'model/texts.js'],
      ['link', 'stylesheet', 'styles/theme.css'],
      ['link', 'stylesheet', 'styles/help.css'],
    ],
  );
  const main = elements.find((node) => node.tagName === 'main');
  assert.equal(attr(main, 'id'), 'help');
  assert.equal(main.childNodes.length, 0);
});

test('the help script fills #help, and a document without one is left alone without an error', async () => {
  for (const [name, body] of [
    ['with', '<main id="help"></main>'],
    ['without', '<main id="other"></main>'],
  ]) {
    const dom = new JSDOM(`<!doctype html><body>${body}</body>`, { url: 'https://help.test/' });
    const saved = {
      window: globalThis.window,
      document: globalThis.document,
      localStorage: globalThis.localStorage,
    };
    dom.window.localStorage.setItem('ach.theme', 'dark');
    Object.assign(globalThis, {
      window: dom.window,
      document: dom.window.document,
      localStorage: dom.window.localStorage,
    });
    try {
      // A fresh module instance per case: the script does its work when it loads.
      await import(`../../help-main.js?${name}`);
    } finally {
      Object.assign(globalThis, saved);
    }
    const doc = dom.window.document;
    assert.equal(doc.documentElement.dataset.theme, 'dark', `${name}: the stored theme applies`);
    if (name === 'with') assert.equal(doc.querySelectorAll('#help > section').length, IDS.length);
    else assert.equal(doc.body.innerHTML, '<main id="other"></main>');
  }
});
