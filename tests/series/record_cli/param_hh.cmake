# The hand-held records of both generations (Hh, HhA): one case a line, each expected value
# worked case's own.

# Two-channel flag: these techniques have one class only.
qrx_record_cli_case(hh_two_channel_cc "class CCcHh\n" Hh edit m_bTwoChannel=1 m_iTechnique=5)
qrx_record_cli_case(hh_two_channel_dpa "class CDpaHh\n" Hh edit m_bTwoChannel=1 m_iTechnique=18)
qrx_record_cli_case(hh_two_channel_tpa "class CTpaHh\n" Hh edit m_bTwoChannel=1 m_iTechnique=19)
qrx_record_cli_case(hh_two_channel_ddpa "class CDdpaHh\n" Hh edit m_bTwoChannel=1 m_iTechnique=20)
qrx_record_cli_case(hh_two_channel_ocpt "class COcptHh\n" Hh edit m_bTwoChannel=1 m_iTechnique=26)
# ... and these their two-channel class, with potential 2 from and back to m_fStepE[1].
qrx_record_cli_case(hh_two_channel_cv "class CCvHh02\n.*given m_fE2 = 0.300000012\n.*result 1\n.*m_fStepE\\[1\\] = 0.25\n"
                    Hh edit m_bTwoChannel=1 m_fStepE[1]=0.3 --dialog ok m_fE2=0.25)
qrx_record_cli_case(hh_one_channel_cv_no_e2 "class CCvHh\ngiven m_bCompleteCycles = 0\ngiven m_fHighE"
                    Hh edit m_fStepE[1]=0.3)
# Staircase: no dialog, window from Init/Final E, a sampling width within 0.1 ms of the period halved.
qrx_record_cli_case(hh_scv_no_dialog "^result 1\n.*m_fHighE = 0.600000024\nm_fLowE = -0.200000003\n.*m_fInitPolarity = 1\n.*m_fSampleWidth = 0.0500000007\n"
                    Hh edit m_iTechnique=2 m_fInitE=-0.2 m_fFinalE=0.6 m_fPulsePeriod=0.1 m_fSampleWidth=0.09995)
# Chronoamperometry pulse-width ladder.
qrx_record_cli_case(hh_ca_width_0034 "m_fPulseWidth = 0.00300000003\n" Hh check m_iTechnique=4 m_fPulseWidth=0.0034)
qrx_record_cli_case(hh_ca_width_0036 "m_fPulseWidth = 0.00350000011\n" Hh check m_iTechnique=4 m_fPulseWidth=0.0036)
qrx_record_cli_case(hh_ca_width_1006 "m_fPulseWidth = 0.100000001\n" Hh check m_iTechnique=4 m_fPulseWidth=0.1006)
qrx_record_cli_case(hh_ca_width_1234 "m_fPulseWidth = 1.23000002\n" Hh check m_iTechnique=4 m_fPulseWidth=1.234)
qrx_record_cli_case(hh_ca_width_1234b "m_fPulseWidth = 12.3000002\n" Hh check m_iTechnique=4 m_fPulseWidth=12.34)
qrx_record_cli_case(hh_ca_width_1507 "m_fPulseWidth = 150\n" Hh check m_iTechnique=4 m_fPulseWidth=150.7)
# Differential pulse: the period grows to two widths, the sampling width halves.
qrx_record_cli_case(hh_dpv_period_grows "m_fSampleWidth = 0.0250000004\nm_fRunTime = 400\nm_fPulsePeriod = 0.100000001\n"
                    Hh check m_iTechnique=6 m_fPulseWidth=0.05 m_fPulsePeriod=0.06 m_fSampleWidth=0.05)
# Closing steps: an index past the list keeps the value, channel 1 is mapped.
qrx_record_cli_case(hh_sens2_past_list "m_fSensitivity = 9.99999975e-005\nm_fSensitivity2 = 3.00000011e-006\n"
                    Hh edit m_iTechnique=2 m_iSensIndex=1 m_iSensIndex2=10 m_fSensitivity2=3e-6)
qrx_record_cli_case(hh_sens2_3e4 "m_iSensIndex2 = 1\n.*m_fSensitivity2 = 9.99999975e-005\n" Hh sens2 m_fSensitivity2=3e-4)
qrx_record_cli_case(hh_sens2_5e4 "m_iSensIndex2 = 1\n.*m_fSensitivity2 = 9.99999975e-005\n" Hh sens2 m_fSensitivity2=0.0005)
qrx_record_cli_case(hh_sens2_6e4 "m_iSensIndex2 = 0\n.*m_fSensitivity2 = 0.00100000005\n" Hh sens2 m_fSensitivity2=6e-4)

# Generation A: the multi-potential steps' point budget, with a beep.
qrx_record_cli_case(hha_step_budget "^beep\nbox Warning: Too many data points. Automatically increase the sample interval.\nm_bTwoChannel.*m_fSampleInterval = 0.00800000038\n"
                    HhA check m_iTechnique=29 m_fCycles=2 m_fSampleInterval=0.001)
qrx_record_cli_case(hha_step_budget_one_step "^beep\nbox Warning: Too many.*m_fSampleInterval = 0.00200000009\n"
                    HhA check m_iTechnique=29 m_fCycles=2 m_fSampleInterval=0.001 m_fStepTime[1]=0 m_fStepTime[2]=0
                    m_fStepTime[3]=0 m_fStepTime[4]=0 m_fStepTime[5]=0)
qrx_record_cli_case(hha_step_budget_fast "m_fSampleInterval = 0.00639999984\n"
                    HhA check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0.0001 m_fSweepFinalE[0]=100
                    m_fSweepFinalE[1]=100 m_fSweepFinalE[2]=100 m_fSweepFinalE[3]=100 m_fSweepFinalE[4]=100
                    m_fSweepFinalE[5]=100 --env fastComPort=1)
qrx_record_cli_case(hha_step_fits "^m_bTwoChannel.*m_fSampleInterval = 0.00100000005\n"
                    HhA check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0.001 m_fStepTime[0]=10 m_fStepTime[1]=10
                    m_fStepTime[2]=10 m_fStepTime[3]=10 m_fStepTime[4]=10 m_fStepTime[5]=10)
# i-t: the interval becomes a tenth of the run time; the i-t interval keeps the dialog's.
qrx_record_cli_case(hha_it_interval "m_fItSampleInterval = 10\nm_fSampleInterval = 5\n"
                    HhA edit m_iTechnique=11 --dialog ok m_fRunTime=50 m_fSampleInterval=10)
# Differential pulse: the width gives way, the sampling width halves, the period stays.
qrx_record_cli_case(hha_dpv_width_gives_way "m_fPulseWidth = 0.0299999993\n.*m_fSampleWidth = 0.0149999997\nm_fRunTime = 400\nm_fPulsePeriod = 0.0599999987\n"
                    HhA check m_iTechnique=6 m_fPulseWidth=0.05 m_fPulsePeriod=0.06 m_fSampleWidth=0.05)
# A 1 ms period: the sampling width keeps the dialogs' smallest 0.1 ms instead of 0.
qrx_record_cli_case(hha_dpv_sampling_never_zero "m_fPulseWidth = 0.000500000024\n.*m_fSampleWidth = 9.99999975e-005\n"
                    HhA check m_iTechnique=6 m_fPulseWidth=0.001 m_fPulsePeriod=0.001 m_fSampleWidth=0.0004)
qrx_record_cli_case(hha_sens_past_list "m_fSensitivity = 6.99999987e-007\n"
                    HhA edit m_iTechnique=3 m_iSensIndex=9 m_fSensitivity=7e-7)
qrx_record_cli_case(hha_cv_diff_scan "class CCvHh02A\n.*given m_bE2DiffScan = 0\n.*given m_fDiffE = 0.0500000007\n"
                    HhA edit m_bTwoChannel=1 m_fDifferentialE=0.05)
