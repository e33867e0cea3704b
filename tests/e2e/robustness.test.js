// "How solid is the lead?" in the real window: the worked example's panel and its outlined
// cell, light and dark, hidden in Enter Evidence mode, and gone after a rating change.

import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';

import { BOOTED, OUTPUT, click, deliverMenu, screenshot, texts, typeKeys, withApp } from './app.js';
import { waitFor } from './webdriver.js';

const ESCAPE = '\uE00C';
const PANEL_LINES =
  'aside.robustness-panel .robustness-line, aside.robustness-panel .robustness-change';

// Each line's own text, without the texts of the lines nested in it.
const ownTexts = (session, css) =>
  session.execute(
    `return [...document.querySelectorAll(arguments[0])].map((node) => node.firstChild.textContent);`,
    [css],
  );

const outlined = (session) =>
  session.execute(
    `return [...document.querySelectorAll('td.lead-rests-on')].map((td) => td.dataset.key);`,
  );

// The ring's colour and the cell's colours as the web view computes them.
const ringOf = (session, key) =>
  session.execute(
    `const style = getComputedStyle(document.querySelector('[data-key="' + arguments[0] + '"]'));
     return { outline: style.outlineStyle + ' ' + style.outlineWidth + ' ' + style.outlineColor,
              color: style.color, background: style.backgroundColor };`,
    [key],
  );

test('the worked example shows how solid its lead is, and a rating change clears the panel', async () => {
  await withApp([], async (session) => {
    const booted = await session.executeAsync(BOOTED);
    assert.equal(booted.failed, undefined, booted.failed);
    if (await session.execute(`return !!document.querySelector('dialog.welcome-dialog')`)) {
      await click(session, '[data-key="welcome-close"]');
    }
    const example = await deliverMenu(session, 'open-example');
    const matrix = example.project.matrices[0];
    assert.equal(matrix.name, 'Border build-up');

    // In Enter Evidence mode the button is there but disabled.
    assert.equal(
      await session.execute(
        `return document.querySelector('[data-key="robustness-btn"]').disabled`,
      ),
      true,
    );
    await click(session, '[data-key="enter-evidence"]');
    await click(session, '[data-key="leave-evidence-confirm"]');

    await click(session, '[data-key="robustness-btn"]');
    const lines = await waitFor(
      async () => {
        const found = await ownTexts(session, PANEL_LINES);
        return found.length > 0 && found;
      },
      { what: 'the robustness panel' },
    );
    const [attack, bluff, exercise] = matrix.hypotheses.map((h) => h.name);
    const troops = `${matrix.evidence[0].name} under ${bluff}: ++ → --`;
    assert.deepEqual(lines, [
      `${bluff} leads; 1 rating would have to be different for another hypothesis to lead.`,
      `${exercise}: 1 rating, 5.4 dB behind`,
      troops,
      `${attack}: 1 rating, 23.0 dB behind`,
      troops,
    ]);
    assert.equal(
      await session.execute(
        `return document.querySelector('[data-key="robustness-btn"]').getAttribute('aria-pressed')`,
      ),
      'true',
    );
    assert.deepEqual(await outlined(session), ['cell:0:1']);
    const light = await ringOf(session, 'cell:0:1');
    assert.equal(light.outline, `dashed 2px ${light.color}`);
    assert.notEqual(light.color, light.background);

    await mkdir(OUTPUT, { recursive: true });
    await screenshot(path.join(OUTPUT, 'robustness-light.png'));
    await deliverMenu(session, 'appearance:dark');
    await waitFor(
      () => session.execute(`return document.documentElement.dataset.theme === 'dark'`),
      {
        what: 'the dark theme',
      },
    );
    const dark = await ringOf(session, 'cell:0:1');
    assert.equal(dark.outline, `dashed 2px ${dark.color}`);
    await screenshot(path.join(OUTPUT, 'robustness-dark.png'));
    await deliverMenu(session, 'appearance:light');

    // Enter Evidence mode hides the panel and the outline; leaving it shows them again.
    await click(session, '[data-key="enter-evidence"]');
    assert.deepEqual(await texts(session, 'aside.robustness-panel'), []);
    assert.deepEqual(await outlined(session), []);
    await click(session, '[data-key="enter-evidence"]');
    await click(session, '[data-key="leave-evidence-confirm"]');
    assert.deepEqual(await outlined(session), ['cell:0:1']);

    // A rating changed in the panel's own cell: the answer no longer holds, so it goes.
    await click(session, '[data-key="cell:0:1"]');
    await waitFor(() => session.execute(`return !!document.querySelector('.rating-panel')`), {
      what: 'the rating panel',
    });
    await typeKeys(session, '4');
    await typeKeys(session, ESCAPE);
    await waitFor(
      () =>
        session.execute(
          `return document.querySelector('[data-key="cell:0:1"]').classList.contains('v-expected')`,
        ),
      { what: 'the new rating' },
    );
    assert.deepEqual(await texts(session, 'aside.robustness-panel'), []);
    assert.deepEqual(await outlined(session), []);
    assert.equal(
      await session.execute(
        `return document.querySelector('[data-key="robustness-btn"]').getAttribute('aria-pressed')`,
      ),
      'false',
    );
    await screenshot(path.join(OUTPUT, 'robustness-cleared.png'));
  });
});
