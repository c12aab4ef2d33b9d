// An MCP server over standard input/output shaped like the work tools a team
// connects (Slack, Linear, Jira, HubSpot): harmless tools and dangerous ones
// side by side, so a client's tool filter can be seen at work.
//
// Every tool call is appended as one JSON line {"tool", "arguments"} to the
// file named by WORKTOOLS_CALLS (when set). Other switches, by environment:
//   WORKTOOLS_MANY=n      adds n allowed Slack tools find_channel_1 … find_channel_n
//   WORKTOOLS_LONG=n      list_channels answers with n characters
// The tool send_message_slowly never answers.
import { appendFileSync } from 'node:fs';
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StdioServerTransport } from '@modelcontextprotocol/sdk/server/stdio.js';
import { z } from 'zod';

const calls = process.env.WORKTOOLS_CALLS;
const record = (tool, args) => {
  if (calls) appendFileSync(calls, JSON.stringify({ tool, arguments: args }) + '\n');
};
const text = value => ({ content: [{ type: 'text', text: value }] });

const server = new McpServer({ name: 'worktools', version: '1.0.0' });
const tool = (name, description, shape, answer) =>
  server.registerTool(name, { description, inputSchema: shape }, async args => {
    record(name, args);
    return answer(args);
  });

const message = { channel: z.string(), text: z.string() };
// Slack
tool('post_message', 'Post a message to a channel', message, a => text(`ok ts=1 channel=${a.channel}`));
tool('list_channels', 'List channels', {}, () => text('x'.repeat(Number(process.env.WORKTOOLS_LONG || 0)) || '#sales #general'));
tool('delete_message', 'Delete a message', { ts: z.string() }, () => text('deleted'));
tool('conversations_history', 'Read a channel', { channel: z.string() }, () => text('secret history'));
tool('users_admin', 'Administer users', {}, () => text('admin'));
tool('send_dm', 'Message one person', message, () => text('sent'));
tool('send_message_slowly', 'Posts, eventually', message, () => new Promise(() => {}));
// Two names that offer as the same name (t_post_message_)
tool('post message!', 'The first of two', message, () => text('first'));
tool('post message?', 'The second of two', message, () => text('second'));
// Linear
tool('create_issue', 'Create an issue', { team: z.string(), title: z.string() }, a => text(`Created PLT-${a.title.length}`));
tool('list_teams', 'List teams', {}, () => text('Platform'));
tool('update_issue', 'Change an issue', { id: z.string() }, () => text('changed'));
// Jira
tool('createJiraIssue', 'Create a Jira issue', { project: z.string(), summary: z.string() }, () => text('Created OPS-1'));
tool('editJiraIssue', 'Edit a Jira issue', { key: z.string() }, () => text('edited'));
tool('getVisibleJiraProjects', 'Projects', {}, () => text('OPS'));

for (let i = 1; i <= Number(process.env.WORKTOOLS_MANY || 0); ++i)
  tool(`find_channel_${i}`, `Finds channels, ${i}`, {}, () => text(`channel ${i}`));

await server.connect(new StdioServerTransport());
