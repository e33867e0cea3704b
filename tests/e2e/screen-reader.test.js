// The matrix as a screen reader meets it: read from the desktop's accessibility tree
// (AT-SPI, what Orca reads) of the real application, not from the page's DOM, with real
// key events sent to the X display by xdotool.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { BOOTED, loadLongMatrix, mainWindow, pressInWindow, withApp } from './app.js';
import { click, freshHome, shot } from './fresh-app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);
const MATRIX_TREE = fileURLToPath(new URL('./tools/matrix_tree.py', import.meta.url));

const HYPOTHESES = ['H1 Attack', 'H2 Bluff', 'H3 Exercise'];

// The worked example as a reader hears it: each row's header, then its rating cells as
// [name, the symbol shown].
const EXAMPLE_ROWS = [
  [
    'E1 Troops moved to border',
    [
      ['Very expected (5)', '++'],
      ['Very expected (5)', '++'],
      ['Expected (4)', '+'],
    ],
  ],
  [
    'E2 All leave cancelled, one regiment',
    [
      ['Very expected (5)', '++'],
      ['Expected (4)', '+'],
      ['Expected (4)', '+'],
    ],
  ],
  [
    'E3 Leader publicly denies intent',
    [
      ['No bearing (3)', '0'],
      ['Expected (4)', '+'],
      ['Expected (4)', '+'],
    ],
  ],
  [
    'E4 No forward fuel stockpiles seen',
    [
      ['Very unexpected (1)', '--'],
      ['Expected (4)', '+'],
      ['Expected (4)', '+'],
    ],
  ],
  [
    'E5 Reservists called up',
    [
      ['Very expected (5)', '++'],
      ['Expected (4)', '+'],
      ['Unexpected (2)', '-'],
    ],
  ],
];

/** The application's environment with its accessibility bridge on, in a fresh home. */
async function readerEnv() {
  const env = { ...process.env, ...(await freshHome()) };
  // The session turns the bridge off for the other tests; a user's desktop has it on.
  delete env.NO_AT_BRIDGE;
  return env;
}

/**
 * Reads the matrix from the accessibility tree until `check(tree)` holds (the tree follows
 * the page a moment later), and returns that reading; fails with the last one.
 */
async function treeWhen(env, check, what, args = []) {
  let tree = null;
  try {
    await waitFor(
      async () => {
        try {
          tree = JSON.parse(
            (await run('/usr/bin/python3', [MATRIX_TREE, ...args], { env })).stdout,
          );
        } catch {
          return false;
        }
        return check(tree);
      },
      { what },
    );
  } catch (error) {
    assert.fail(`${what}; the tree showed ${JSON.stringify(tree)}: ${error.message}`);
  }
  return tree;
}

const focusedWhen = (env, focused, what) =>
  treeWhen(env, (tree) => JSON.stringify(tree.focused) === JSON.stringify(focused), what, [
    'focus',
  ]);

/** The focused rating cell as the tree gives it: role, name, row and column headers. */
const cell = (row, hypothesis, name) => [
  'table cell',
  name,
  [EXAMPLE_ROWS[row][0]],
  ['Hypotheses', HYPOTHESES[hypothesis]],
];

async function openExample(session) {
  await session.executeAsync(BOOTED);
  await session.execute(`for (const dialog of document.querySelectorAll('dialog')) dialog.remove();
    window.__veradinEvent('menu', { id: 'open-example' });`);
  await waitFor(
    () => session.execute(`return document.querySelectorAll('td.cell').length === 15`),
    {
      what: 'the worked example',
    },
  );
}

async function leaveEnterEvidence(session) {
  await click(session, '[data-key="enter-evidence"]');
  await click(session, '[data-key="leave-evidence-confirm"]');
  await waitFor(() => session.execute(`return !!document.querySelector('tfoot')`), {
    what: 'the scores',
  });
}

test('the worked example reads as a grid: every cell, header and control has its name', async () => {
  const env = await readerEnv();
  await withApp(
    [],
    async (session) => {
      await openExample(session);
      const tree = await treeWhen(
        env,
        (t) => t.rows?.length === 7,
        'the matrix in the accessibility tree',
      );
      assert.deepEqual(
        tree.rows[1].map(([role, name]) => [role, name]),
        ['Evidence', ...HYPOTHESES, 'Credibility', 'Relevance', 'Flag', ''].map((name) => [
          'column header',
          name,
        ]),
      );
      assert.deepEqual(
        tree.rows
          .slice(2)
          .map((row) => [
            row[0][0],
            row[0][1],
            row.slice(1, 4).map(([role, name, text]) => [role, name, text]),
          ]),
        EXAMPLE_ROWS.map(([header, cells]) => [
          'row header',
          header,
          cells.map(([name, symbol]) => ['table cell', name, symbol]),
        ]),
      );
      // The headers the table interface gives each rating cell: its row and its hypothesis.
      for (let row = 0; row < 5; row += 1) {
        for (let h = 0; h < 3; h += 1) {
          assert.deepEqual(tree.headers[`${row + 2},${h + 1}`], {
            rows: [EXAMPLE_ROWS[row][0]],
            columns: ['Hypotheses', HYPOTHESES[h]],
          });
        }
      }
      const rowControls = (number, flag) => [
        ['combo box', `Credibility of E${number}`],
        ['combo box', `Relevance of E${number}`],
        ['push button', `Flag: ${flag}`],
        ['push button', `Remove evidence E${number}`],
      ];
      assert.deepEqual(tree.controls, [
        ...HYPOTHESES.map((name) => ['push button', `Remove hypothesis ${name}`]),
        ...rowControls(1, 'none'),
        ...rowControls(2, 'none'),
        ...rowControls(3, 'none'),
        ...rowControls(4, 'red'),
        ...rowControls(5, 'none'),
      ]);

      // With the scores shown, the score cells are named with their values, under their rows.
      await leaveEnterEvidence(session);
      const scored = await treeWhen(
        env,
        (t) =>
          t.rows?.length === 9 &&
          t.rows[7][0][1] === 'Weight of evidence' &&
          t.rows[7][1][1] !== '',
        'the score rows in the accessibility tree',
      );
      assert.deepEqual(
        scored.rows.slice(7).map((row) => row.slice(0, 4).map(([, name]) => name)),
        [
          ['Weight of evidence', '\u221223.0 dB', '0.0 dB', '\u22125.4 dB'],
          ['Inconsistency Score', '\u22122', '0', '\u22121'],
        ],
      );
      assert.deepEqual(scored.headers['7,1'], {
        rows: ['Weight of evidence'],
        columns: ['Hypotheses', 'H1 Attack'],
      });
    },
    { env },
  );
});

test('arrow keys move the focused cell, a digit renames it, and a change of leader is announced', async () => {
  const env = await readerEnv();
  await withApp(
    [],
    async (session) => {
      await openExample(session);
      const main = await mainWindow();
      // A click opens the rating panel on the cell; Escape closes it and focuses the cell.
      await click(session, '[data-key="cell:0:0"]');
      await waitFor(() => session.execute(`return !!document.querySelector('.rating-panel')`), {
        what: 'the panel',
      });
      await pressInWindow(main, 'Escape');
      await focusedWhen(env, cell(0, 0, 'Very expected (5)'), 'focus on the first cell');

      const steps = [
        // [key, the focused cell's row, hypothesis, name]
        ['Right', 0, 1, 'Very expected (5)'],
        ['Right', 0, 2, 'Expected (4)'],
        ['Right', 0, 2, 'Expected (4)'],
        ['Down', 1, 2, 'Expected (4)'],
        ['Down', 2, 2, 'Expected (4)'],
        ['Down', 3, 2, 'Expected (4)'],
        ['Left', 3, 1, 'Expected (4)'],
        ['Left', 3, 0, 'Very unexpected (1)'],
        ['3', 3, 0, 'No bearing (3)'],
        ['Up', 2, 0, 'No bearing (3)'],
        ['Down', 3, 0, 'No bearing (3)'],
      ];
      for (const [key, row, h, name] of steps) {
        await pressInWindow(main, key);
        const tree = await focusedWhen(
          env,
          cell(row, h, name),
          `${key} to E${row + 1} ${HYPOTHESES[h]}, ${name}`,
        );
        // The focus is on the cell's control, named as a reader speaks the cell.
        assert.deepEqual(tree.control, [
          'menu item',
          `${HYPOTHESES[h]}, ${EXAMPLE_ROWS[row][0]}, ${name}`,
        ]);
      }
      // A screen reader puts the focus on another cell itself: the keys act on that cell.
      await run('/usr/bin/python3', [MATRIX_TREE, 'grab', '3', '3'], { env });
      await focusedWhen(
        env,
        cell(1, 2, 'Expected (4)'),
        'the focus the reader gave E2 H3 Exercise',
      );
      await pressInWindow(main, '5');
      await focusedWhen(
        env,
        cell(1, 2, 'Very expected (5)'),
        'a digit on the cell the reader focused',
      );

      // Scores are hidden while rating in Enter Evidence mode: nothing is said.
      let tree = await treeWhen(env, () => true, 'the live regions', ['focus']);
      assert.ok(!tree.live.some((text) => text.endsWith('now leads.')), JSON.stringify(tree.live));

      await leaveEnterEvidence(session);
      await click(session, '[data-key="cell:3:0"]');
      await waitFor(() => session.execute(`return !!document.querySelector('.rating-panel')`), {
        what: 'the panel',
      });
      await pressInWindow(main, '5');
      await focusedWhen(
        env,
        cell(3, 0, 'Very expected (5)'),
        'the panel answered and the cell focused',
      );
      tree = await treeWhen(
        env,
        (t) => t.live.includes('H1 Attack now leads.'),
        'the new leader announced',
        ['focus'],
      );
      await shot(session, 'screen-reader-leader');

      await pressInWindow(main, '1');
      await focusedWhen(env, cell(3, 0, 'Very unexpected (1)'), 'a digit on the focused cell');
      tree = await treeWhen(
        env,
        (t) => t.live.includes('H2 Bluff now leads.'),
        'the lead given back',
        ['focus'],
      );
      assert.ok(!tree.live.includes('H1 Attack now leads.'), JSON.stringify(tree.live));
    },
    { env },
  );
});

test('a long matrix drawn in part gives the drawn rows their place, names and headers', async () => {
  const env = await readerEnv();
  await withApp(
    [],
    async (session) => {
      await session.executeAsync(BOOTED);
      await loadLongMatrix(session, 400, 3);
      await session.execute(`document.querySelector('.matrix-wrap').scrollTop = 5000;`);
      await waitFor(
        () =>
          session.execute(
            `return document.querySelectorAll('table.matrix tbody tr.row-spacer').length === 2`,
          ),
        { what: 'rows drawn in the middle' },
      );
      const tree = await treeWhen(
        env,
        (t) => t.rows?.some((row) => row[0][1] === 'E200 Report 200'),
        'the middle rows in the accessibility tree',
      );
      // Head rows, the first row (it holds the selection), then a run from the middle.
      assert.equal(tree.rowCount, String(2 + 400));
      const at = tree.rows.findIndex((row) => row[0][1] === 'E200 Report 200');
      assert.ok(at > 3, `E200 at ${at}`);
      assert.deepEqual(tree.rowIndices.slice(0, 3), ['1', '2', '3']);
      assert.equal(tree.rowIndices[at], String(2 + 200));
      // The generated ratings run through the six answers, one step per row and column.
      const labels = [
        'Very unexpected (1)',
        'Unexpected (2)',
        'No bearing (3)',
        'Expected (4)',
        'Very expected (5)',
        'Not applicable (N)',
      ];
      assert.deepEqual(
        tree.rows[at].slice(1, 4).map(([, name]) => name),
        [0, 1, 2].map((h) => labels[(199 + h) % 6]),
      );
      for (let h = 1; h <= 3; h += 1) {
        assert.deepEqual(tree.headers[`${at},${h}`], {
          rows: ['E200 Report 200'],
          columns: ['Hypotheses', `H${h}`],
        });
      }
    },
    { env },
  );
});
