// Names in the matrix shown whole in the real window: hypothesis heads wrapped at their
// stored widths, the head row as tall as the longest, the full name in a tooltip, and a line
// break in a name shown as one, in a head and in a row label.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { BOOTED, OUTPUT, deliverMenu, mainWindow, withApp } from './app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);

// Every name field of the table: its text, what shows of it and the head's height.
const NAMES = `return [...document.querySelectorAll('table.matrix textarea[data-key]')].map((f) => ({
    key: f.getAttribute('data-key'),
    value: f.value,
    title: f.title,
    lines: Math.round(f.clientHeight / parseFloat(getComputedStyle(f).lineHeight)),
    cut: f.scrollHeight > f.clientHeight + 1 || f.scrollWidth > f.clientWidth + 1,
    width: f.closest('th').getBoundingClientRect().width,
  }));`;

async function windowOf(width, height) {
  const main = await mainWindow();
  await run('xdotool', ['windowsize', '--sync', main, String(width), String(height)]);
  return main;
}

async function shoot(file, width, height) {
  await run('import', ['-window', 'root', '-crop', `${width}x${height}+0+0`, '+repage', file]);
}

test('hypothesis heads show their whole names wrapped, and line breaks show', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-names-'));
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    const example = (await deliverMenu(session, 'open-example')).project;
    await windowOf(1400, 880);
    await waitFor(async () => (await session.execute('return window.innerWidth;')) >= 1390, {
      what: 'the window 1400 pixels wide',
    });
    await new Promise((resolve) => setTimeout(resolve, 300));
    await shoot(path.join(OUTPUT, 'names-worked-example.png'), 1400, 880);

    const heads = (await session.execute(NAMES)).filter((f) => f.key.startsWith('hyp-name:'));
    const matrix = example.matrices[0];
    assert.deepEqual(
      heads.map((f) => f.value),
      matrix.hypotheses.map((h) => h.name),
    );
    for (const head of heads) {
      assert.equal(head.cut, false, `${head.value} is shown whole`);
      assert.equal(head.title, head.value, `${head.value} in its tooltip`);
      assert.ok(Math.abs(head.width - 80) <= 1, `${head.value} at its stored width`);
    }
    // At the stored 80 pixels the longer names take two lines, and the head row grows.
    assert.ok(Math.max(...heads.map((f) => f.lines)) >= 2, 'a name wraps');

    // A document whose names hold line breaks.
    const file = path.join(dir, 'breaks.ach');
    const project = structuredClone(example);
    project.matrices[0].hypotheses[0].name = 'Attack\nfrom the north';
    project.matrices[0].evidence[0].name = 'Troops moved\nto the border';
    const saved = await session.invoke('save_project', { path: file, project, emitMarker: true });
    assert.equal(saved.ok, true, saved.error);
    await deliverMenu(session, `open-path:${file}`);
    await waitFor(
      async () => (await session.execute(NAMES)).some((f) => f.value === 'Attack\nfrom the north'),
      { what: 'the names with line breaks' },
    );
    await new Promise((resolve) => setTimeout(resolve, 300));
    await shoot(path.join(OUTPUT, 'names-line-breaks.png'), 1400, 880);
    const fields = await session.execute(NAMES);
    const head = fields.find((f) => f.key === 'hyp-name:0');
    const label = fields.find((f) => f.key === 'ev-name:0');
    assert.equal(head.cut, false);
    assert.ok(head.lines >= 3, `"Attack", "from the", "north" (${head.lines} lines)`);
    assert.equal(label.value, 'Troops moved\nto the border');
    assert.equal(label.lines, 2, 'the row label shows the break');
    assert.equal(label.cut, false);
    // Focusing the name and leaving it changes nothing.
    await session.execute(`document.querySelector('[data-key="ev-name:0"]').focus();`);
    await session.execute(`document.querySelector('[data-key="add-evidence"]').focus();`);
    const state = await session.executeAsync(`const done = arguments[0];
      import('./main.js').then(({ controller }) =>
        done({ dirty: controller.state.dirty, name: controller.state.project.matrices[0].evidence[0].name }));`);
    assert.deepEqual(state, { dirty: false, name: 'Troops moved\nto the border' });
  });
  await rm(dir, { recursive: true });
});
