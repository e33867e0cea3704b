// Rating in the real application: a 3 x 3 matrix rated with arrows and digits alone, a
// note typed into the rating panel and kept through Escape, Save and a reload, and the
// panel dragged and reopened where it was left. Every key and pointer move goes through
// the web view's own input path (WebDriver actions), not through synthetic DOM events.

import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { BOOTED, OUTPUT, screenshot, withApp } from './app.js';
import { evidenceRecord, matrixRecord, projectRecord } from '../../app/page/tests/fixtures.js';
import { waitFor } from './webdriver.js';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// WebDriver's codes for the keys that have no character.
const KEYS = {
  Tab: '\uE004',
  Enter: '\uE007',
  Escape: '\uE00C',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
};

function row(number) {
  return evidenceRecord(number, { name: `Sighting ${number}`, values: [null, null, null] });
}

function project() {
  const evidence = [row('1'), row('2'), row('3')];
  return projectRecord(
    [matrixRecord('Three by three', ['Exercise', 'Invasion', 'Bluff'], evidence)],
    {
      title: 'Rating',
      lastIndex: '3',
    },
  );
}

/** Presses the keys one after the other in one action sequence, as fast as a typist can. */
function press(session, keys) {
  const actions = [];
  for (const key of keys) {
    const value = KEYS[key] ?? key;
    actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
  }
  return session.command('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions }],
  });
}

/** Presses the primary button at `from`, moves to `to` in steps, and releases it. */
function drag(session, from, to) {
  const move = ([x, y], duration = 0) => ({
    type: 'pointerMove',
    x: Math.round(x),
    y: Math.round(y),
    origin: 'viewport',
    duration,
  });
  return session.command('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          move(from),
          { type: 'pointerDown', button: 0 },
          move(to, 200),
          { type: 'pointerUp', button: 0 },
        ],
      },
    ],
  });
}

async function click(session, selector) {
  const found = await session.command('POST', '/element', {
    using: 'css selector',
    value: selector,
  });
  await session.command('POST', `/element/${found[ELEMENT]}/click`, {});
}

function menu(session, id) {
  return session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [id]);
}

const focusedKey = (session) =>
  session.execute(`return document.activeElement?.getAttribute('data-key') ?? null;`);

/** The rating class of every cell, by `e:h`. */
const ratingClasses = (session) =>
  session.execute(`const out = {};
    for (const cell of document.querySelectorAll('td[data-key^="cell:"]')) {
      out[cell.dataset.evidence + ':' + cell.dataset.hypothesis] =
        [...cell.classList].find((name) => name.startsWith('v-')) ?? null;
    }
    return out;`);

const panelRect = (session) =>
  session.execute(`const panel = document.querySelector('.rating-panel');
    if (!panel) return null;
    const r = panel.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, width: r.width,
             cell: panel.dataset.evidence + ':' + panel.dataset.hypothesis,
             windowWidth: document.documentElement.clientWidth };`);

async function openProject(session, file) {
  await session.execute(`document.querySelector('table.matrix')?.setAttribute('data-old', '');`);
  await menu(session, `open-path:${file}`);
  await waitFor(
    () =>
      session.execute(`const table = document.querySelector('table.matrix');
      return table !== null && !table.hasAttribute('data-old') && document.querySelector('dialog[open]') === null;`),
    { what: `${file} on screen` },
  );
}

test('a matrix rated by keyboard, a note kept through Escape and Save, the panel dragged', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-rating-'));
  const file = path.join(dir, 'rating.ach');
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    const saved = await session.invoke('save_project', {
      path: file,
      project: project(),
      emitMarker: true,
    });
    assert.equal(saved.ok, true, saved.error);
    await openProject(session, file);

    // Tab into the matrix: the selected cell is its one tab stop.
    await waitFor(
      async () => {
        const key = await focusedKey(session);
        if (key?.startsWith('cell:')) return true;
        await press(session, ['Tab']);
        return false;
      },
      { what: 'the matrix to take focus', interval: 0, timeout: 60000 },
    );
    assert.equal(await focusedKey(session), 'cell:0:0');

    // Rows are in entry order (Enter Evidence mode). Arrows at an edge stay put.
    await press(session, [
      '1',
      'ArrowRight',
      '2',
      'ArrowRight',
      '3',
      'ArrowRight',
      'ArrowDown',
      '5',
      'ArrowLeft',
      '4',
      'ArrowLeft',
      '1',
      'ArrowLeft',
      'ArrowDown',
      '2',
      'ArrowRight',
      '3',
      'ArrowRight',
      '4',
      'ArrowLeft',
      'n',
    ]);
    const rated = {
      '0:0': 'v-veryUnexpected',
      '0:1': 'v-unexpected',
      '0:2': 'v-noBearing',
      '1:0': 'v-veryUnexpected',
      '1:1': 'v-expected',
      '1:2': 'v-veryExpected',
      '2:0': 'v-unexpected',
      '2:1': 'v-na',
      '2:2': 'v-expected',
    };
    await waitFor(
      async () => JSON.stringify(await ratingClasses(session)) === JSON.stringify(rated),
      {
        what: 'every cell rated',
      },
    ).catch(async (error) => {
      assert.deepEqual(await ratingClasses(session), rated, error.message);
    });
    assert.equal(await focusedKey(session), 'cell:2:1');

    // Enter opens the panel on the selected cell with its answer focused; the notes
    // are one Tab further.
    await press(session, ['Enter']);
    await waitFor(async () => (await focusedKey(session)) === 'panel-level:na', {
      what: 'the panel',
    });
    await press(session, ['Tab']);
    assert.equal(await focusedKey(session), 'panel-notes:2');
    const note = 'Seen 2 days apart';
    await press(session, [...note]);
    await press(session, ['Escape']);
    await waitFor(async () => (await panelRect(session)) === null, { what: 'the panel to close' });
    assert.equal(await focusedKey(session), 'cell:2:1');
    assert.deepEqual(await ratingClasses(session), rated, 'the digit in the note rated nothing');

    await menu(session, 'save');
    await waitFor(
      () =>
        session.execute(`return !document.querySelector('.file-name').textContent.endsWith(' •');`),
      { what: 'the save' },
    );
    const loaded = await session.invoke('load_project', { path: file });
    assert.equal(loaded.ok, true, loaded.error);
    const evidence = loaded.value.project.matrices[0].evidence;
    assert.equal(evidence[2].notes, note);
    assert.deepEqual(
      evidence.map((r) => r.values),
      [
        ['veryUnexpected', 'unexpected', 'noBearing'],
        ['veryUnexpected', 'expected', 'veryExpected'],
        ['unexpected', null, 'expected'],
      ],
    );
    await openProject(session, file);
    assert.equal(
      await session.execute(`return document.querySelector('[data-key="ev-name:2"]').title;`),
      note,
    );

    // A click opens the panel on the cell; dragging it by its padding moves it.
    await click(session, '[data-key="cell:1:1"]');
    await waitFor(() => panelRect(session), { what: 'the panel' });
    const start = await panelRect(session);
    // Up by less than the room above the panel, which its details section makes tall.
    await drag(
      session,
      [start.left + 6, start.top + 10],
      [start.left + 6 - 400, start.top + 10 - 150],
    );
    const dragged = await panelRect(session);
    assert.deepEqual([dragged.left, dragged.top], [start.left - 400, start.top - 150]);
    await screenshot(path.join(OUTPUT, 'rating-panel.png'));

    // Closed and opened on another cell, it comes back where it was dragged.
    await press(session, ['Escape']);
    await waitFor(async () => (await panelRect(session)) === null, { what: 'the panel to close' });
    await click(session, '[data-key="cell:2:0"]');
    await waitFor(() => panelRect(session), { what: 'the panel again' });
    const reopened = await panelRect(session);
    assert.deepEqual(
      [reopened.cell, reopened.left, reopened.top],
      ['2:0', dragged.left, dragged.top],
    );

    // Dragged against the right edge, it stops flush with it.
    await drag(
      session,
      [reopened.left + 6, reopened.top + 10],
      [reopened.windowWidth - 2, reopened.top + 10],
    );
    const flush = await panelRect(session);
    assert.equal(flush.right, flush.windowWidth);
    assert.equal(flush.top, reopened.top);
  });
});
