/* A shared library, but not a plug-in: it has no ladspa_descriptor. */
int zm_not_a_plugin(void)
{
    return 1;
}
