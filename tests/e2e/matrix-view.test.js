// The matrix view in the real web view, with real pointer and key input: a name being
// typed survives whatever the user does next (a click on a cell or a button, Tab), a
// column follows its resize handle, and the matrix list's drop-down switches matrices.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { evidenceRecord, matrixRecord, projectRecord } from '../../app/page/tests/fixtures.js';
import { BOOTED, mainWindow, visibleWindows, withApp } from './app.js';
import { press } from './fresh-app.js';
import { waitFor } from './webdriver.js';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const TAB = '\uE004';
const ENTER = '\uE007';

async function find(session, key) {
  const found = await session.command('POST', '/element', {
    using: 'css selector',
    value: `[data-key="${key}"]`,
  });
  return found[ELEMENT];
}

async function clickKey(session, key) {
  await session.command('POST', `/element/${await find(session, key)}/click`, {});
}

// Focuses the field by a click and types at the end of its text; a field that has the
// focus already takes the keys where its caret or selection is.
async function typeInto(session, key, text) {
  await session.command('POST', `/element/${await find(session, key)}/value`, { text });
}

function pointer(session, actions) {
  return session.command('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
  });
}

// What the page holds, read from its controller's state.
function read(session, expression) {
  return session.executeAsync(
    `const done = arguments[0];
     import('./main.js').then(({ controller }) => {
       const state = controller.state;
       const matrix = state.project.matrices[state.activeMatrix];
       done(${expression});
     });`,
  );
}

const active = (session) =>
  session.execute(`return document.activeElement?.getAttribute('data-key');`);

async function openExample(session) {
  await session.executeAsync(BOOTED);
  await session.execute(`window.__veradinEvent('menu', { id: 'open-example' });`);
  await waitFor(
    async () => (await session.execute(`return document.querySelectorAll('td.cell').length;`)) > 0,
    {
      what: 'the worked example',
    },
  );
}

test(
  'a name being typed survives a click on a cell, a click on a button, Tab and Enter',
  { timeout: 120000 },
  async () => {
    await withApp([], async (session) => {
      await openExample(session);
      const rows = await read(session, 'matrix.evidence.length');

      // A pressed cell does not take the focus from the field: the rebuild commits the name.
      await typeInto(session, 'hyp-name:1', ' or feint');
      await clickKey(session, 'cell:0:0');
      await waitFor(() => session.execute(`return !!document.querySelector('.rating-panel');`), {
        what: 'the rating panel',
      });
      assert.equal(await read(session, 'matrix.hypotheses[1].name'), 'H2 Bluff or feint');
      await session.execute(`document.querySelector('[data-key="panel-close"]').click();`);

      // The button's click is not lost to a rebuild under the pointer, and the typed name
      // is kept as well.
      await typeInto(session, 'ev-name:0', '!');
      await clickKey(session, 'add-evidence');
      await waitFor(async () => (await read(session, 'matrix.evidence.length')) === rows + 1, {
        what: 'the new row',
      });
      assert.equal(await read(session, 'matrix.evidence[0].name'), 'Troops moved to border!');
      assert.equal(await active(session), `ev-name:${rows}`);

      // The new row's default name is selected, so what is typed replaces it. Tab commits
      // the name and the focus lands on the next control, not on nothing.
      await typeInto(session, `ev-name:${rows}`, 'Convoy sighted');
      await press(session, TAB);
      await waitFor(
        async () => (await read(session, `matrix.evidence[${rows}].name`)) === 'Convoy sighted',
        {
          what: 'the name committed by Tab',
        },
      );
      assert.equal(await active(session), `cred:${rows}`);

      // Enter commits at once and leaves the caret in the field.
      await typeInto(session, 'matrix-name', ' (draft)');
      await press(session, ENTER);
      await waitFor(
        async () => (await read(session, 'matrix.name')) === 'Border build-up (draft)',
        {
          what: 'the matrix name committed by Enter',
        },
      );
      assert.equal(await active(session), 'matrix-name');
      assert.equal(await read(session, 'state.dirty'), true);
    });
  },
);

test('a column follows its resize handle and stops at 24 pixels', { timeout: 120000 }, async () => {
  await withApp([], async (session) => {
    await openExample(session);
    const width = () =>
      session.execute(
        `return document.querySelector('th[data-hypothesis="2"]').getBoundingClientRect().width;`,
      );
    const before = await width();
    // Drags the handle from its middle to the viewport x position `to`.
    const drag = async (to) => {
      const [x, y] = await session.execute(
        `const r = document.querySelector('.resize-handle[data-resize="2"]').getBoundingClientRect();
         return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
      );
      await pointer(session, [
        { type: 'pointerMove', origin: 'viewport', x, y },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerMove', origin: 'viewport', x: to(x), y },
        { type: 'pointerUp', button: 0 },
      ]);
    };
    await drag((x) => x + 60);
    const stored = Number(await read(session, 'matrix.columns[matrix.columns.length - 1].width'));
    assert.ok(Math.abs(stored - (before + 60)) <= 1, `stored ${stored}, rendered before ${before}`);
    assert.ok(Math.abs((await width()) - stored) <= 1, 'the header follows the stored width');

    await drag(() => 1);
    assert.equal(await read(session, 'matrix.columns[matrix.columns.length - 1].width'), '24');
    assert.equal(await read(session, 'state.dirty'), true);
  });
});

const run = promisify(execFile);

async function geometry(window) {
  const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', window]);
  const fields = Object.fromEntries(
    stdout
      .trim()
      .split('\n')
      .map((line) => line.split('=')),
  );
  return {
    x: Number(fields.X),
    y: Number(fields.Y),
    width: Number(fields.WIDTH),
    height: Number(fields.HEIGHT),
  };
}

// WebKitGTK still uses a list after the change event its drop-down sends; a redraw that
// removed the list inside that event ended the web process, after two or three choices
// between matrices of 300 rows.
test(
  "the matrix list's drop-down switches matrices again and again",
  { timeout: 180000 },
  async () => {
    const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-list-'));
    try {
      await withApp([], async (session) => {
        await session.executeAsync(BOOTED);
        const file = path.join(dir, 'two.ach');
        const matrix = (name) =>
          matrixRecord(
            name,
            Array.from({ length: 12 }, (_, h) => `${name} ${h + 1}`),
            Array.from({ length: 300 }, (_, e) =>
              evidenceRecord(String(e + 1), {
                name: `${name} evidence ${e + 1}`,
                values: Array.from({ length: 12 }, (_, h) => ((e + h) % 2 ? 'expected' : null)),
              }),
            ),
          );
        const saved = await session.invoke('save_project', {
          path: file,
          project: projectRecord([matrix('Border'), matrix('Coast')], { lastIndex: '300' }),
          emitMarker: true,
        });
        assert.equal(saved.ok, true, saved.error);
        await session.execute(
          `window.__veradinEvent('menu', { id: 'open-path:' + arguments[0] });`,
          [file],
        );
        await waitFor(async () => (await read(session, 'matrix.name')) === 'Border', {
          what: 'the document',
        });

        // The list's centre on the screen: the page sits at the bottom of the window, under
        // the menu bar.
        const main = await mainWindow();
        const window = await geometry(main);
        const list = await session.execute(
          `const r = document.querySelector('[data-key="matrix-select"]').getBoundingClientRect();
         return { x: r.x + r.width / 2, y: r.y + r.height / 2, inner: innerHeight };`,
        );
        const x = window.x + Math.round(list.x);
        const y = window.y + window.height - list.inner + Math.round(list.y);
        for (let round = 0; round < 8; round += 1) {
          const wanted = round % 2 === 0 ? 1 : 0;
          await run('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
          // The drop-down is a window of its own, one entry a matrix.
          let popup = null;
          await waitFor(
            async () => {
              for (const id of await visibleWindows('--name', '')) {
                if (id === main) continue;
                const shown = await geometry(id);
                if (shown.width > 20 && shown.height > 20 && shown.height < 200) popup = shown;
              }
              return popup !== null;
            },
            { what: 'the drop-down' },
          );
          const entry = popup.y + Math.round(((wanted + 0.5) * popup.height) / 2);
          await run('xdotool', ['mousemove', String(popup.x + 20), String(entry), 'click', '1']);
          await waitFor(async () => (await read(session, 'state.activeMatrix')) === wanted, {
            what: `matrix ${wanted + 1} chosen in round ${round + 1}`,
            timeout: 5000,
          });
          assert.equal(
            await session.execute(`return document.querySelector('tbody th textarea').value;`),
            `${wanted === 1 ? 'Coast' : 'Border'} evidence 1`,
          );
        }
      });
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  },
);
