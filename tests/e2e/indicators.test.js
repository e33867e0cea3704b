// Indicators to watch in the real window: two rows added to the worked example and made
// indicators through the rating panel, "What would change the picture?" and its lines, an
// indicator marked seen and the scores following, the row headers and the panel as a screen
// reader reaches them, light and dark.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import {
  BOOTED,
  OUTPUT,
  click,
  deliverMenu,
  findElement,
  pageState,
  screenshot,
  texts,
  typeKeys,
  withApp,
} from './app.js';
import { freshHome } from './fresh-app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);
const MATRIX_TREE = fileURLToPath(new URL('./tools/matrix_tree.py', import.meta.url));
const NAMED_OBJECT = fileURLToPath(new URL('./tools/named_object.py', import.meta.url));
const RIGHT = '\uE014';
const TAB = '\uE004';

const focusedKey = (session) =>
  session.execute(`return document.activeElement?.getAttribute('data-key') ?? null`);
const weights = (session) => texts(session, 'tfoot tr.score-db td[data-hypothesis]');

// Adds a row named `name` and rates its three cells with the keys `ratings`, as a user does.
async function addRow(session, e, name, ratings) {
  await click(session, '[data-key="add-evidence"]');
  await waitFor(async () => (await focusedKey(session)) === `ev-name:${e}`, {
    what: `the name field of row ${e}`,
  });
  const field = await findElement(session, `[data-key="ev-name:${e}"]`);
  await session.command('POST', `/element/${field}/clear`, {});
  await typeKeys(session, `${name}${TAB}`);
  await click(session, `[data-key="cell:${e}:0"]`);
  await waitFor(() => session.execute(`return !!document.querySelector('.rating-panel')`), {
    what: 'the rating panel',
  });
  const [first, second, third] = ratings;
  await typeKeys(session, first);
  await waitFor(async () => (await focusedKey(session)) === `cell:${e}:0`, {
    what: 'the cell again',
  });
  await typeKeys(session, `${RIGHT}${second}${RIGHT}${third}`);
}

// "Watch for this" in the rating panel of the row's first cell.
async function watchFor(session, e) {
  await click(session, `[data-key="cell:${e}:0"]`);
  await waitFor(() => session.execute(`return !!document.querySelector('.rating-panel')`), {
    what: 'the rating panel',
  });
  assert.deepEqual(await texts(session, `[data-key="panel-indicator:${e}"]`), ['Watch for this']);
  await click(session, `[data-key="panel-indicator:${e}"]`);
  await waitFor(
    () =>
      session.execute(
        `return !!document.querySelector('tbody.indicators tr[data-evidence="${e}"]')`,
      ),
    { what: `row ${e} among the indicators` },
  );
}

test('two indicators added to the worked example, what seeing each would do, and one seen', async () => {
  const env = { ...process.env, ...(await freshHome()) };
  // The accessibility bridge on, as on a user's desktop, for the reader's view of the rows.
  delete env.NO_AT_BRIDGE;
  await withApp(
    [],
    async (session) => {
      const booted = await session.executeAsync(BOOTED);
      assert.equal(booted.failed, undefined, booted.failed);
      if (await session.execute(`return !!document.querySelector('dialog.welcome-dialog')`)) {
        await click(session, '[data-key="welcome-close"]');
      }
      await deliverMenu(session, 'open-example');
      await click(session, '[data-key="enter-evidence"]');
      await click(session, '[data-key="leave-evidence-confirm"]');
      const example = await waitFor(
        async () => {
          const shown = await weights(session);
          return shown.length === 3 && shown.every((t) => t !== '') && shown;
        },
        { what: 'the scores' },
      );
      assert.deepEqual(example, ['-23.0 dB', '0.0 dB', '-5.4 dB']);

      await addRow(session, 5, 'Field hospitals set up near border', ['5', '1', '2']);
      await addRow(session, 6, 'Units return to barracks', ['1', '4', '5']);
      await watchFor(session, 5);
      await watchFor(session, 6);
      const state = await pageState(session);
      const rows = state.project.matrices[0].evidence;
      assert.deepEqual(
        rows.slice(5).map((row) => [row.name, row.values, row.indicator]),
        [
          [
            'Field hospitals set up near border',
            ['veryExpected', 'veryUnexpected', 'unexpected'],
            true,
          ],
          ['Units return to barracks', ['veryUnexpected', 'expected', 'veryExpected'], true],
        ],
      );
      // Not seen, they count in no score.
      assert.deepEqual(await weights(session), example);
      assert.deepEqual(await texts(session, 'tbody.indicators tr.indicator-group th'), [
        'Indicators to watch',
      ]);

      await click(session, '[data-key="watch-btn"]');
      const lines = await waitFor(
        async () => {
          const found = await texts(session, 'aside.watch-panel .watch-text');
          return found.length === 2 && found;
        },
        { what: 'the panel' },
      );
      assert.deepEqual(lines, [
        'If seen: H3 Exercise takes the lead by 1.6 dB.',
        'If seen: H2 Bluff still leads, by 4.4 dB (-1.0 dB).',
      ]);
      assert.deepEqual(await texts(session, 'aside.watch-panel .watch-label'), [
        'E6 Field hospitals set up near border',
        'E7 Units return to barracks',
      ]);
      assert.deepEqual(await texts(session, 'aside.watch-panel .watch-separator'), [
        'An item very expected under H3 Exercise and very unexpected under H2 Bluff, of high credibility and relevance, would put H3 Exercise ahead by 17.1 dB.',
      ]);

      // A screen reader hears which rows are indicators.
      const tree = await waitFor(
        async () => {
          try {
            const read = JSON.parse((await run('/usr/bin/python3', [MATRIX_TREE], { env })).stdout);
            const headers = read.rows?.map((row) => row[0]?.[1]) ?? [];
            return headers.includes('E7 Units return to barracks, indicator') && headers;
          } catch {
            return false;
          }
        },
        { what: 'the indicator rows in the accessibility tree' },
      );
      assert.ok(tree.includes('E6 Field hospitals set up near border, indicator'), tree);
      assert.ok(tree.includes('E5 Reservists called up'), tree);
      // The panel is a landmark of its own name beside the button, its lines read from it.
      const named = await waitFor(
        async () => {
          try {
            const found = JSON.parse(
              (
                await run('/usr/bin/python3', [NAMED_OBJECT, 'What would change the picture?'], {
                  env,
                })
              ).stdout,
            );
            return found.some((node) => node.xmlRoles === 'complementary') && found;
          } catch {
            return false;
          }
        },
        { what: 'the panel in the accessibility tree' },
      );
      const panel = named.find((node) => node.xmlRoles === 'complementary');
      assert.ok(
        panel.texts.some((t) => t.includes('If seen: H3 Exercise takes the lead by 1.6 dB.')),
        JSON.stringify(named),
      );
      assert.ok(
        named.some((node) => node.role === 'toggle button'),
        JSON.stringify(named),
      );

      await mkdir(OUTPUT, { recursive: true });
      await screenshot(path.join(OUTPUT, 'indicators-light.png'));
      await deliverMenu(session, 'appearance:dark');
      await waitFor(
        () => session.execute(`return document.documentElement.dataset.theme === 'dark'`),
        { what: 'the dark theme' },
      );
      await screenshot(path.join(OUTPUT, 'indicators-dark.png'));
      await deliverMenu(session, 'appearance:light');

      // Enter Evidence mode hides the panel.
      await click(session, '[data-key="enter-evidence"]');
      assert.deepEqual(await texts(session, 'aside.watch-panel'), []);
      await click(session, '[data-key="enter-evidence"]');
      await click(session, '[data-key="leave-evidence-confirm"]');

      // Seen: the row is evidence again, dated today, and the scores follow.
      await click(session, '[data-key="watch-seen:5"]');
      const seen = await waitFor(
        async () => {
          const shown = await weights(session);
          return shown[2] === '0.0 dB' && shown;
        },
        { what: 'the scores with E6 seen' },
      );
      assert.deepEqual(seen, ['-11.8 dB', '-1.6 dB', '0.0 dB']);
      assert.deepEqual(await texts(session, 'aside.watch-panel'), [], 'the panel is cleared');
      const after = (await pageState(session)).project.matrices[0].evidence[5];
      assert.equal(after.indicator, false);
      assert.match(after.date, /^\d{4}-\d{2}-\d{2}$/);
      assert.equal(
        await session.execute(
          `return document.querySelector('tbody.indicators tr[data-evidence="5"]') === null`,
        ),
        true,
      );
      await screenshot(path.join(OUTPUT, 'indicators-seen.png'));

      // One undo step takes it back.
      await deliverMenu(session, 'undo');
      const undone = (await pageState(session)).project.matrices[0].evidence[5];
      assert.deepEqual([undone.indicator, undone.date], [true, '']);
      await waitFor(async () => (await weights(session))[1] === '0.0 dB', {
        what: 'the scores without E6',
      });
    },
    { env },
  );
});
