// Opens a trace-event document with the trace engine of Chrome's DevTools performance panel and prints
// what the engine made of it as one line of JSON: the number of events it took in and the process names it
// registered. Exits non-zero when the engine throws.
//   node trace_engine_check.mjs <engine folder> <trace file>
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const [engineFolder, traceFile] = process.argv.slice(2);
const Trace = await import(
    pathToFileURL(path.join(engineFolder, 'node_modules/@paulirish/trace_engine/models/trace/trace.js')).href);

// The engine expects the browser's DOMRect.
globalThis.DOMRect ??= class DOMRect {
  constructor(x = 0, y = 0, width = 0, height = 0) {
    Object.assign(this, {x, y, width, height});
  }
};

const document = JSON.parse(fs.readFileSync(traceFile, 'utf8'));
const model = Trace.TraceModel.Model.createWithAllHandlers();
await model.parse(document.traceEvents, {metadata: document.metadata});
const parsed = model.parsedTrace();
const processNames = {};
for (const [pid, event] of parsed.data.Meta.processNames) processNames[pid] = event.args.name;
console.log(JSON.stringify({events: parsed.traceEvents.length, processNames}));
