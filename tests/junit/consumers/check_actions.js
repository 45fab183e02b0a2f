// Reads a JUnit file as two GitHub test-report actions do, with the XML parsers they use
// (xml2js 0.6.2, xml-js 1.6.11), applies their rules (a failure or an error fails a case,
// times in milliseconds, names trimmed) and compares the cases with the expectations.
//
//   node check_actions.js FILE.xml EXPECTED.json VALUES.json   (NODE_PATH: the parsers)
'use strict';
const fs = require('fs');
const xml2js = require('xml2js');
const xmljs = require('xml-js');

function fill(value, values) {
  if (typeof value === 'string')
    return value.replace(/@([A-Z_]+)@/g, (_, name) => values[name]);
  if (Array.isArray(value) && value.length > 0 &&
      value.every((p) => Array.isArray(p) && p.length === 2 && Number.isInteger(p[1])))
    return value.map(([piece, count]) => fill(piece, values).repeat(count)).join('');
  if (Array.isArray(value)) return value.map((v) => fill(v, values));
  if (value && typeof value === 'object')
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, fill(v, values)]));
  return value;
}

function asArray(value) {
  if (value === undefined) return [];
  return Array.isArray(value) ? value : [value];
}

// What the actions show of a case.
function shown(name, time, failed) {
  return { name: name.trim(), time: parseFloat(time) * 1000, result: failed ? 'failed' : 'success' };
}

async function viaXml2js(text) {
  const root = await xml2js.parseStringPromise(text);
  const suites = asArray(root.testsuites.testsuite);
  return suites.flatMap((suite) => asArray(suite.testcase).map((c) =>
    shown(c.$.name, c.$.time, c.failure !== undefined || c.error !== undefined)));
}

function viaXmlJs(text) {
  const root = xmljs.xml2js(text, { compact: true });
  const suites = asArray(root.testsuites.testsuite);
  return suites.flatMap((suite) => asArray(suite.testcase).map((c) =>
    shown(c._attributes.name, c._attributes.time,
      c.failure !== undefined || c.error !== undefined)));
}

async function main() {
  const [xmlPath, expectedPath, valuesPath] = process.argv.slice(2);
  const values = JSON.parse(fs.readFileSync(valuesPath, 'utf8'));
  const expected = fill(JSON.parse(fs.readFileSync(expectedPath, 'utf8')), values);
  // A null time (a run-specific one) matches any whole number of seconds.
  const want = expected.cases.map((c) =>
    shown(c.name, String(c.time), c.result === 'failure' || c.result === 'error'));
  const same = (got, wanted, i) => {
    const anyTime = expected.cases[i].time === null;
    const time = anyTime && Number.isInteger(got.time / 1000) && got.time >= 0 ? got.time : wanted.time;
    return JSON.stringify({ ...wanted, time }) === JSON.stringify(got);
  };
  const text = fs.readFileSync(xmlPath, 'utf8');
  const differences = [];
  for (const [pkg, version] of [['xml2js', '0.6.2'], ['xml-js', '1.6.11']]) {
    const found = require(`${pkg}/package.json`).version;
    if (found !== version) differences.push(`${pkg} ${found}, not ${version}`);
  }
  const parsers = [['xml2js', () => viaXml2js(text)], ['xml-js', async () => viaXmlJs(text)]];
  for (const [pkg, parse] of parsers) {
    let got;
    try {
      got = await parse();
    } catch (error) {
      differences.push(`${pkg} cannot read the file: ${error.message}`);
      continue;
    }
    if (got.length !== want.length)
      differences.push(`${pkg}: ${got.length} cases, expected ${want.length}`);
    got.forEach((c, i) => {
      if (i < want.length && !same(c, want[i], i))
        differences.push(`${pkg}: ${JSON.stringify(c)} != ${JSON.stringify(want[i])}`);
    });
  }
  differences.forEach((d) => console.log(d));
  process.exitCode = differences.length ? 1 : 0;
}

main().catch((error) => {
  console.log(error.stack);
  process.exitCode = 1;
});
