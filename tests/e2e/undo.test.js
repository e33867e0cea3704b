// Undo and redo in the real application: edits made from the keyboard and the mouse on the
// worked example, undone and redone with Control+Z and Control+Shift+Z sent to the X display,
// the typing in a name field undone on its own, and Edit → Undo pressed with the pointer in
// the native menu, whose enabled state is read from the accessibility tree.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readdir, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import {
  click,
  deliverMenu,
  OUTPUT,
  pageState,
  pressInWindow,
  screenshot,
  mainWindow,
  typeKeys,
  withApp,
  BOOTED,
} from './app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);
const MENU_STATES = fileURLToPath(new URL('./tools/menu_states.py', import.meta.url));

const TAB = '\uE004';
const ENTER = '\uE007';
const END = '\uE010';

const focusedKey = (session) =>
  session.execute(`return document.activeElement?.getAttribute('data-key') ?? null;`);
const fileName = (session) =>
  session.execute(`return document.querySelector('.file-name')?.textContent ?? null;`);

/** Presses Tab until the focus is on a rating cell, as a keyboard user reaches the matrix. */
async function tabToMatrix(session) {
  await waitFor(
    async () => {
      if ((await focusedKey(session))?.startsWith('cell:')) return true;
      await typeKeys(session, TAB);
      return false;
    },
    { what: 'the focus on a rating cell', interval: 0, timeout: 30000 },
  );
}

/** Waits until the page's project deep-equals `project` and its dirty flag is `dirty`. */
async function untilProject(session, project, dirty, what) {
  let state;
  await waitFor(
    async () => {
      state = await pageState(session);
      return JSON.stringify(state.project) === JSON.stringify(project) && state.dirty === dirty;
    },
    { what },
  ).catch(() => {
    assert.deepEqual(state.project, project, what);
    assert.equal(state.dirty, dirty, `${what}: dirty`);
  });
  assert.equal((await fileName(session)).endsWith(' \u2022'), dirty, `${what}: the unsaved mark`);
}

test('edits on the worked example undone and redone by keys and by the Edit menu', async () => {
  const env = {
    ...process.env,
    XDG_DATA_HOME: await mkdtemp(path.join(tmpdir(), 'veradin-undo-')),
  };
  delete env.NO_AT_BRIDGE; // the menu is read from the accessibility tree
  await withApp(
    [],
    async (session) => {
      await session.executeAsync(BOOTED);
      const example = (await deliverMenu(session, 'open-example')).project;
      assert.ok(example.matrices[0].hypotheses.length >= 2, 'the example has hypotheses to remove');
      const main = await mainWindow();

      // 1. Rate the selected cell from the keyboard with a rating it does not have yet.
      await tabToMatrix(session);
      const key = await focusedKey(session);
      const [, e, h] = key.split(':').map(Number);
      const digit = example.matrices[0].evidence[e].values[h] === 'veryExpected' ? '1' : '5';
      await typeKeys(session, digit);
      await waitFor(async () => (await pageState(session)).dirty, { what: 'the rating' });
      const rated = (await pageState(session)).project;

      // 2. Remove the first hypothesis with its ×.
      await click(session, '[data-key="hyp-remove:0"]');
      await waitFor(
        async () =>
          (await pageState(session)).project.matrices[0].hypotheses.length ===
          example.matrices[0].hypotheses.length - 1,
        {
          what: 'the hypothesis removed',
        },
      );
      const removed = (await pageState(session)).project;

      // 3. Rename the first evidence row: select its text, type, Enter commits.
      await click(session, '[data-key="ev-name:0"]');
      await pressInWindow(main, 'ctrl+a');
      await typeKeys(session, `Renamed row${ENTER}`);
      await waitFor(
        async () =>
          (await pageState(session)).project.matrices[0].evidence[0].name === 'Renamed row',
        {
          what: 'the row renamed',
        },
      );
      const edited = (await pageState(session)).project;
      await tabToMatrix(session);

      // Three Control+Z: the worked example exactly as opened, not marked unsaved.
      for (const [want, what] of [
        [removed, 'the rename undone'],
        [rated, 'the removal undone'],
        [example, 'the rating undone'],
      ]) {
        await pressInWindow(main, 'ctrl+z');
        await untilProject(session, want, want !== example, what);
      }
      // Three Control+Shift+Z: the edited matrix again, marked unsaved.
      for (const [want, what] of [
        [rated, 'the rating redone'],
        [removed, 'the removal redone'],
        [edited, 'the rename redone'],
      ]) {
        await pressInWindow(main, 'ctrl+shift+z');
        await untilProject(session, want, true, what);
      }

      // In a name field, Control+Z undoes the typing there and leaves the document alone.
      await click(session, '[data-key="ev-name:1"]');
      const before = await session.execute(`return document.activeElement.value;`);
      await typeKeys(session, `${END} typed`);
      assert.equal(
        await session.execute(`return document.activeElement.value;`),
        `${before} typed`,
      );
      await pressInWindow(main, 'ctrl+z');
      await waitFor(
        async () => (await session.execute(`return document.activeElement.value;`)) === before,
        {
          what: 'the typing undone',
        },
      );
      assert.equal(await focusedKey(session), 'ev-name:1');
      await tabToMatrix(session);
      await untilProject(session, edited, true, 'the document after undoing the typing');

      // Edit → Undo pressed in the native menu does what Control+Z does.
      const menuItems = async () =>
        JSON.parse((await run('/usr/bin/python3', [MENU_STATES], { env })).stdout);
      let items;
      const until = (check, what) =>
        waitFor(
          async () => {
            items = await menuItems().catch(() => null);
            return items !== null && check(items);
          },
          { what },
        );
      await until((m) => m.Undo.enabled && !m.Redo.enabled, 'Undo enabled, Redo not');
      await pressInWindow(main, 'alt+e');
      await until((m) => m.Undo.showing && m.Undo.box[2] > 0, 'the Edit menu open');
      await screenshot(path.join(OUTPUT, 'undo-edit-menu.png'));
      const [x, y, width, height] = items.Undo.box;
      await run('xdotool', [
        'mousemove',
        String(x + Math.floor(width / 2)),
        String(y + Math.floor(height / 2)),
        'click',
        '1',
      ]);
      await untilProject(session, removed, true, 'Edit → Undo');
      await until((m) => m.Undo.enabled && m.Redo.enabled, 'Undo and Redo enabled after the undo');
      // Control+Y redoes as well.
      await pressInWindow(main, 'ctrl+y');
      await untilProject(session, edited, true, 'Control+Y');
    },
    { env },
  );
});

test('a name typed while the scores arrive is one undo step, and a draft holds the typing', async () => {
  const env = {
    ...process.env,
    XDG_DATA_HOME: await mkdtemp(path.join(tmpdir(), 'veradin-undo-')),
  };
  await withApp(
    [],
    async (session) => {
      await session.executeAsync(BOOTED);
      const example = (await deliverMenu(session, 'open-example')).project;
      const original = example.matrices[0].evidence[2].name;
      await session.executeAsync(`const done = arguments[0];
        import('./main.js').then(async ({ controller }) => {
          controller.leaveEnterEvidence();
          await controller.settle();
          done();
        });`);
      const main = await mainWindow();

      // Rate a cell with a digit, then at once type at the end of E3's name.
      await tabToMatrix(session);
      const key = await focusedKey(session);
      const [, e, h] = key.split(':').map(Number);
      const digit = example.matrices[0].evidence[e].values[h] === 'veryExpected' ? '1' : '5';
      await typeKeys(session, digit);
      await click(session, '[data-key="ev-name:2"]');
      await typeKeys(session, `${END} ed`);
      // A score result arrives between two key strokes and the page redraws.
      const redrawn = await session.executeAsync(`const done = arguments[0];
        import('./main.js').then(async ({ controller }) => {
          controller.scores.request();
          await controller.settle();
          done({
            name: controller.state.project.matrices[0].evidence[2].name,
            field: document.activeElement?.value,
          });
        });`);
      assert.deepEqual(redrawn, { name: original, field: `${original} ed` });
      await typeKeys(session, 'ited');
      // The draft written meanwhile holds what was typed.
      const draftsDir = path.join(env.XDG_DATA_HOME, 'org.veradin.Veradin', 'drafts');
      await waitFor(
        async () => {
          const files = await readdir(draftsDir).catch(() => []);
          for (const file of files) {
            const text = await readFile(path.join(draftsDir, file), 'utf8').catch(() => '');
            if (text.includes(`${original} edited`)) return true;
          }
          return false;
        },
        { what: 'a draft with the typed name' },
      );
      await typeKeys(session, ENTER);
      await click(session, '.legend');
      await waitFor(
        async () =>
          (await pageState(session)).project.matrices[0].evidence[2].name === `${original} edited`,
        { what: 'the name committed' },
      );
      await screenshot(path.join(OUTPUT, 'undo-typed-name.png'));

      // One Control+Z gives the old name back; the next undoes the rating.
      await pressInWindow(main, 'ctrl+z');
      await waitFor(
        async () => (await pageState(session)).project.matrices[0].evidence[2].name === original,
        { what: 'the name undone in one step' },
      );
      const state = await pageState(session);
      assert.notDeepEqual(state.project, example, 'the rating is still there');
      await pressInWindow(main, 'ctrl+z');
      await untilProject(session, example, false, 'the rating undone');
    },
    { env },
  );
});
