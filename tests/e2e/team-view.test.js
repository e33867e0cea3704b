// The team view in the real window: the worked example saved as yours and two analysts'
// copies with known different ratings, chosen through the system's open panel; the question
// in Enter Evidence mode, the strip, the disputed cells (read from the page, from the
// accessibility tree as a screen reader does, and seen in screenshots light and dark), the
// disagreement that matters, the marks printed, "Use this rating" taken back by Ctrl+Z, a copy
// changed on disk, and the copies' files left as they were.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import {
  BOOTED,
  CLI,
  OUTPUT,
  mainWindow,
  pressInWindow,
  screenshot,
  texts,
  visibleWindows,
  withApp,
} from './app.js';
import { click, freshHome } from './fresh-app.js';
import { firstPageShot, pdfPages, printThroughDialog } from './print.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);
const MATRIX_TREE = fileURLToPath(new URL('./tools/matrix_tree.py', import.meta.url));

function cli(args, input) {
  return new Promise((resolve, reject) => {
    const child = execFile(CLI, args, { maxBuffer: 1 << 26 }, (error, stdout, stderr) =>
      error ? reject(new Error(`${args.join(' ')}: ${stderr}`)) : resolve(stdout),
    );
    child.stdin.end(input ?? '');
  });
}

async function save(file, project) {
  await cli(
    ['call', 'save_project', '-'],
    JSON.stringify({ path: file, emitMarker: true, project }),
  );
}

// The worked example with some cells of its first matrix rated otherwise: [e, h, rating].
function rated(example, changes) {
  const project = structuredClone(example);
  for (const [e, h, rating] of changes) project.matrices[0].evidence[e].values[h] = rating;
  return project;
}

// Both copies rate E4 under H1 Attack "very expected" where you rate it "very unexpected":
// had everyone rated it so, H1 Attack would lead the team. South-desk also rates E1 under
// H3 Exercise "very unexpected" against your "expected".
const NORTH = [[3, 0, 'veryExpected']];
const SOUTH = [
  [3, 0, 'veryExpected'],
  [0, 2, 'veryUnexpected'],
];

const applicationWindows = () => visibleWindows('--classname', 'veradin');

/** Chooses `file` in the open panel the page has just asked for, from the keyboard. */
async function answerOpenPanel(before, file) {
  const panel = await waitFor(
    async () => (await applicationWindows()).find((id) => !before.includes(id)),
    { what: 'the open panel' },
  );
  // Ctrl+L opens the location field; a whole path there chooses the file.
  await pressInWindow(panel, 'ctrl+l');
  await run('xdotool', ['type', '--delay', '10', file]);
  // The field completes the name as it is typed; Return waits until that has settled.
  await run('xdotool', ['sleep', '0.5']);
  await run('xdotool', ['key', 'Return']);
  await waitFor(async () => !(await applicationWindows()).includes(panel), {
    what: 'the open panel to close',
  });
}

const menu = (session, id) =>
  session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [id]);

const SETTLED = `const done = arguments[0];
  import('./main.js').then(async ({ controller }) => {
    await controller.tail;
    await controller.team.settle();
    await controller.settle();
  }).then(() => done(null), (e) => done(String(e)));`;

const disputed = (session) =>
  session.execute(
    `return [...document.querySelectorAll('td.cell.disputed')].map((td) => td.dataset.key);`,
  );

const cellName = (session, key) =>
  session.execute(
    `return document.querySelector('[data-key="' + arguments[0] + '"]').getAttribute('aria-label');`,
    [key],
  );

const ratingOf = (session, e, h) =>
  session.execute(
    `return import('./main.js').then(({ controller }) =>
       controller.state.project.matrices[0].evidence[arguments[0]].values[arguments[1]]);`,
    [e, h],
  );

async function treeNames(env) {
  const tree = JSON.parse((await run('/usr/bin/python3', [MATRIX_TREE], { env })).stdout);
  return tree.rows.flat().map(([, name]) => name);
}

test('the team view compares two copies in the window and never writes them', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-team-'));
  const example = JSON.parse(await cli(['call', 'example_project']));
  const yours = path.join(dir, 'worked-example.achz');
  const north = path.join(dir, 'north-desk.achz');
  const south = path.join(dir, 'south-desk.achz');
  await save(yours, example);
  await save(north, rated(example, NORTH));
  await save(south, rated(example, SOUTH));
  const southBytes = await readFile(south);
  // The print dialog's "Print to File" writes into the folder the application starts in.
  const printFolder = await mkdtemp(path.join(tmpdir(), 'veradin-team-print-'));
  const printed = path.join(printFolder, 'output.pdf');

  const env = { ...process.env, ...(await freshHome()) };
  // The accessibility bridge is on, as on a user's desktop, so the tree can be read.
  delete env.NO_AT_BRIDGE;
  await withApp(
    [yours],
    async (session) => {
      const booted = await session.executeAsync(BOOTED);
      assert.equal(booted.failed, undefined, booted.failed);
      assert.equal(booted.enterEvidence, true);

      // In Enter Evidence mode the others' ratings are asked for first.
      let before = await applicationWindows();
      await menu(session, 'team-compare');
      await waitFor(
        () => session.execute(`return !!document.querySelector('dialog.team-question-dialog')`),
        {
          what: 'the question',
        },
      );
      assert.equal(
        await session.execute(`return document.activeElement.textContent`),
        'Keep rating',
      );
      await click(session, '[data-key="team-question-show"]');
      await answerOpenPanel(before, north);
      before = await applicationWindows();
      await menu(session, 'team-add');
      await answerOpenPanel(before, south);
      assert.equal(await session.executeAsync(SETTLED), null);

      await waitFor(async () => (await texts(session, '.team-copy-text')).length === 2, {
        what: 'both copies in the strip',
      });
      assert.deepEqual(await texts(session, '.team-copy-text'), [
        'north-desk · H1 Attack leads · 93% rated as you did',
        'south-desk · H1 Attack leads · 87% rated as you did',
      ]);
      assert.match(
        (await texts(session, '.team-leader'))[0],
        /^Team: H2 Bluff leads by [0-9.]+ dB\./,
      );
      assert.deepEqual(await disputed(session), ['cell:0:2', 'cell:3:0']);
      assert.equal(
        await cellName(session, 'cell:0:2'),
        'Expected (4); disputed: north-desk expected, south-desk very unexpected',
      );
      assert.equal(
        await cellName(session, 'cell:3:0'),
        'Very unexpected (1); disputed: north-desk very expected, south-desk very expected',
      );
      // A screen reader reads the same names from the desktop's accessibility tree.
      await waitFor(
        async () =>
          (await treeNames(env).catch(() => [])).includes(
            'Expected (4); disputed: north-desk expected, south-desk very unexpected',
          ),
        { what: 'the disputed cell in the accessibility tree' },
      );
      await screenshot(path.join(OUTPUT, 'team-view-light.png'));
      await menu(session, 'appearance:dark');
      await waitFor(
        () => session.execute(`return document.documentElement.dataset.theme === 'dark'`),
        { what: 'the dark appearance' },
      );
      await screenshot(path.join(OUTPUT, 'team-view-dark.png'));
      await menu(session, 'appearance:light');
      // The marks are drawn in each cell's own text colour, whatever the scheme.
      for (const scheme of ['blue-yellow', 'red-green', 'safe']) {
        await menu(session, `colour-scheme:${scheme}`);
        await waitFor(
          () => session.execute(`return document.body.dataset.scheme === arguments[0]`, [scheme]),
          { what: `the ${scheme} scheme` },
        );
        if (scheme !== 'safe') await screenshot(path.join(OUTPUT, `team-view-${scheme}.png`));
      }

      // With the scores shown, the disagreement that matters is listed.
      await click(session, '[data-key="enter-evidence"]');
      await click(session, '[data-key="leave-evidence-confirm"]');
      await click(session, '[data-key="team-matter-btn"]');
      const lines = await waitFor(
        async () => {
          const found = await texts(session, 'aside.team-matter .team-matter-cell');
          return found.length > 0 && found;
        },
        { what: 'the disagreements that matter' },
      );
      assert.deepEqual(lines, [
        'E4 No forward fuel stockpiles seen × H1 Attack: You --, north-desk ++, south-desk ++',
      ]);
      const options = await texts(session, 'aside.team-matter .team-matter-option');
      assert.ok(
        options.some(
          (line) =>
            line.startsWith('If all rate it Very expected (5): H1 Attack leads by') &&
            line.endsWith("(changes the team's leader)"),
        ),
        options.join('\n'),
      );
      await screenshot(path.join(OUTPUT, 'team-view-matter.png'));

      // On paper the disputed cells keep their mark (and a ring in ink).
      await printThroughDialog(session, printed);
      const pages = await pdfPages(printed);
      const marks = pages.flatMap((page) => page.words.filter((word) => word.text.includes('≠')));
      assert.equal(marks.length, 2, 'both disputed cells marked on paper');
      await firstPageShot(printed, 'team-view-printed');

      // "Use this rating" on E4 under H1 sets yours; Ctrl+Z takes it back.
      await click(session, 'aside.team-matter .team-matter-cell');
      await click(session, '[data-key="cell:3:0"]');
      await waitFor(
        () => session.execute(`return !!document.querySelector('.rating-panel .panel-team-use')`),
        {
          what: 'the rating panel with the others',
        },
      );
      assert.deepEqual(await texts(session, '.rating-panel .panel-team-rating'), [
        'north-desk: Very expected (5)',
        'south-desk: Very expected (5)',
      ]);
      await click(session, '.rating-panel .panel-team-use');
      await waitFor(async () => (await ratingOf(session, 3, 0)) === 'veryExpected', {
        what: 'the adopted rating',
      });
      await pressInWindow(await mainWindow(), 'ctrl+z');
      await waitFor(async () => (await ratingOf(session, 3, 0)) === 'veryUnexpected', {
        what: 'the rating back after Ctrl+Z',
      });

      // Another analyst saves north-desk: the view follows within two seconds.
      await save(north, rated(example, [...NORTH, [1, 1, 'veryUnexpected']]));
      await waitFor(async () => (await disputed(session)).includes('cell:1:1'), {
        what: 'the changed copy in the view',
      });
    },
    { env, cwd: printFolder },
  );
  // The team view only ever read the copies.
  assert.deepEqual(await readFile(south), southBytes);
  const northNow = JSON.parse(
    await cli(['call', 'load_project', '-'], JSON.stringify({ path: north })),
  );
  assert.equal(northNow.project.matrices[0].evidence[1].values[1], 'veryUnexpected');
});
