import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { posix } from 'node:path';
import { parse } from 'parse5';

const html = readFileSync(new URL('../../index.html', import.meta.url), 'utf8');

function elements(node, out = []) {
  for (const child of node.childNodes ?? []) {
    if (child.tagName) out.push(child);
    elements(child.content ?? child, out);
  }
  return out;
}

const attr = (node, name) => node.attrs.find((a) => a.name === name)?.value;

/** `entry` and every module it reaches through its static imports. */
function moduleClosure(entry) {
  const seen = new Set();
  const visit = (file) => {
    const source = readFileSync(new URL(`../../${file}`, import.meta.url), 'utf8');
    for (const [, spec] of source.matchAll(
      /^(?:import|export)\b[^;]*?from '(\.\.?\/[\w/.-]+\.js)'/gms,
    )) {
      const name = posix.normalize(posix.join(posix.dirname(file), spec));
      if (!seen.has(name)) {
        seen.add(name);
        visit(name);
      }
    }
  };
  seen.add(entry);
  visit(entry);
  return seen;
}

test('the main page loads the theme boot script before any style sheet, then the page module', () => {
  const all = elements(parse(html));
  const head = all.find((n) => n.tagName === 'head');
  const loads = elements(head)
    .filter((n) => n.tagName === 'script' || n.tagName === 'link')
    .map((n) => [n.tagName, attr(n, 'src') ?? attr(n, 'href'), attr(n, 'type') ?? attr(n, 'rel')])
    .filter(([, , kind]) => kind !== 'modulepreload');
  assert.deepEqual(loads, [
    ['script', 'theme-boot.js', undefined],
    ['link', 'styles/theme.css', 'stylesheet'],
    ['link', 'styles/main.css', 'stylesheet'],
    ['link', 'styles/rating-panel.css', 'stylesheet'],
    ['link', 'styles/dialogs.css', 'stylesheet'],
    ['link', 'styles/team.css', 'stylesheet'],
    ['script', 'main.js', 'module'],
  ]);
  assert.equal(
    attr(
      all.find((n) => n.tagName === 'html'),
      'lang',
    ),
    'en',
  );
  assert.equal(all.find((n) => n.tagName === 'title').childNodes[0].value, 'Veradin');
  const body = all.find((n) => n.tagName === 'body');
  assert.equal(attr(body, 'data-scheme'), 'safe');
  assert.deepEqual(
    elements(body).map((n) => attr(n, 'id')),
    ['app'],
  );
});

test('the main page preloads exactly its modules, ahead of the boot script, so they load in one round', () => {
  const head = elements(parse(html)).find((n) => n.tagName === 'head');
  const loads = elements(head).filter((n) => n.tagName === 'link' || n.tagName === 'script');
  const preloads = loads
    .filter((n) => attr(n, 'rel') === 'modulepreload')
    .map((n) => attr(n, 'href'));
  assert.equal(new Set(preloads).size, preloads.length);
  assert.ok(loads.slice(0, preloads.length).every((n) => attr(n, 'rel') === 'modulepreload'));
  assert.deepEqual(new Set(preloads), moduleClosure('main.js'));
});
